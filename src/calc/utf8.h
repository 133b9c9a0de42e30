#pragma once

#include <cstddef>
#include <string_view>

namespace calc::detail {

// The decimal separator as the bytes it has in a UTF-8 text.
class Utf8Char {
public:
    explicit Utf8Char(char32_t c) noexcept {
        // A surrogate or a value past U+10FFFF has no UTF-8 form; it stands for '.'.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = U'.';
        codePoint_ = c;
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    std::string_view view() const noexcept { return {bytes_, size_}; }
    char32_t codePoint() const noexcept { return codePoint_; }

private:
    void put(char32_t byte) noexcept { bytes_[size_++] = static_cast<char>(byte); }

    char bytes_[4] = {};
    std::size_t size_ = 0;
    char32_t codePoint_ = 0;
};

}  // namespace calc::detail
