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

// The code point that starts at byte `at` of a UTF-8 text; `at` moves past it. A byte that
// starts no well-formed sequence (a stray continuation byte, an overlong or cut-off sequence, a
// surrogate) gives U+FFFD and moves one byte on.
//   "\xD0\xB0b" at 0 -> U'а', at 2;  "\x80b" at 0 -> U'\uFFFD', at 1
inline char32_t nextCodePoint(std::string_view text, std::size_t& at) noexcept {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    }
    if (length == 0 || text.size() - at < length) {
        ++at;
        return U'\uFFFD';
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            ++at;
            return U'\uFFFD';
        }
        c = (c << 6) | (byte(at + k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++at;
        return U'\uFFFD';
    }
    at += length;
    return c;
}

}  // namespace calc::detail
