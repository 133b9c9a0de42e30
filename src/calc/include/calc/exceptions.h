#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace calc {

// The root of the failures the calculator reports. message() is the text the error report shows.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// A text that is not a number.
//   EConvertError("12a").message() -> "'12a' is not a valid floating point value"
class EConvertError : public Exception {
public:
    explicit EConvertError(std::string_view text);
};

class EExternal : public Exception {
public:
    using Exception::Exception;
};

class EMathError : public EExternal {
public:
    using EExternal::EExternal;
};

// The report's text for a number that does not fit a double, for code that has no exceptions
// (the web module): kOverflowMessage -> "Floating point overflow".
inline constexpr char kOverflowMessage[] = "Floating point overflow";

// A number that does not fit a double when it is stored.
//   EOverflow().message() -> "Floating point overflow"
class EOverflow : public EMathError {
public:
    EOverflow() : EMathError(kOverflowMessage) {}
};

}  // namespace calc
