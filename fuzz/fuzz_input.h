#pragma once

// What the fuzz targets share: how an input names its separator and splits into texts, and how a
// broken invariant stops the run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "utf8.h"

namespace fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "invariant broken: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

inline void check(bool ok, const char* what, std::string_view detail) {
    if (!ok) fail(what, detail);
}

// The separator that two bits of an input's first byte choose: 0 ",", 1 ".", 2 U+066B, 3 the
// code point in the next three bytes of rest, which are taken off it; false where rest is shorter.
//   takeSeparator(3, rest = "\x00\x20\xAC12", separator) -> true, U+20AC, rest "12"
inline bool takeSeparator(unsigned choice, std::string_view& rest, char32_t& separator) {
    constexpr char32_t kChosen[] = {U',', U'.', U'\u066B'};
    if (choice < 3) {
        separator = kChosen[choice];
        return true;
    }
    if (rest.size() < 3) return false;
    const auto byte = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<std::uint8_t>(rest[k]));
    };
    separator = byte(0) << 16 | byte(1) << 8 | byte(2);
    rest.remove_prefix(3);
    return true;
}

// rest split at its first N - 1 "\n"; the last piece keeps any further ones.
//   splitLines<3>("a\nb\nc\nd") -> {"a", "b", "c\nd"}
template <std::size_t N>
std::array<std::string_view, N> splitLines(std::string_view rest) {
    std::array<std::string_view, N> pieces;
    for (std::size_t k = 0; k + 1 < N; ++k) {
        const std::size_t newline = rest.find('\n');
        pieces[k] = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
    }
    pieces[N - 1] = rest;
    return pieces;
}

// c in UTF-8; a surrogate or a value past U+10FFFF, which have no UTF-8 form, stands for ".",
// as the decision types such a separator.
//   utf8(U'\u066B') -> "\xD9\xAB"     utf8(0xD800) -> "."
inline std::string utf8(char32_t c) {
    return std::string(calc::detail::Utf8Char(c).view());
}

}  // namespace fuzz
