/*
 * Turns a rejected text into the exception's message, quoting it unchanged.
 */
#include "calc/exceptions.h"

namespace calc {

namespace {
std::string convertMessage(std::string_view text) {
    std::string m;
    // The fixed characters take 38 bytes, so 40 spare ones spare the appends a reallocation.
    m.reserve(text.size() + 40);
    m += '\'';
    m += text;
    m += "' is not a valid floating point value";
    return m;
}
}  // namespace

EConvertError::EConvertError(std::string_view text) : Exception(convertMessage(text)) {}

}  // namespace calc
