#pragma once

#include <string>
#include <string_view>

// The decimal separators every table runs with: the tables are written with ",", and each row
// is rewritten for the others.
struct SeparatorCase {
    char32_t separator;
    std::string_view utf8;
    std::string_view name;
};

inline constexpr SeparatorCase kSeparators[] = {
    {U',', ",", "comma"},
    {U'.', ".", "full stop"},
    {U'\u066B', "\u066B", "arabic decimal separator"},
};

// text with every "," replaced by the separator's bytes.
inline std::string withSeparator(std::string_view text, const SeparatorCase& sep) {
    std::string out;
    for (char c : text) {
        if (c == ',') {
            out += sep.utf8;
        } else {
            out += c;
        }
    }
    return out;
}
