/*
 * Builds very long field texts on demand and pairs each with the separator to read it by and the
 * result to expect. A user of kCases calls text() to make the string, reads it, and compares the
 * outcome and, for a number, the value. Several rows sit close to the reader's limits: the
 * extended range, the cut-off at a power of -5120 and the stop of the exponent at 500.
 */
#pragma once

// Long and hostile field texts with the answer the reading rules give, shared by the core's tests
// and the web edition's checks of the same texts through its WebAssembly interface.

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace rows {

inline constexpr std::size_t kTenMillion = 10'000'000;
inline constexpr std::size_t kMillion = 1'000'000;

// times counts pieces, not bytes: a million U+066B make two million bytes. The reserve spares the
// build repeated regrowing and copying of a string of ten megabytes.
inline std::string repeat(std::string_view piece, std::size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t k = 0; k < times; ++k) s += piece;
    return s;
}

// The two failures differ by which range is left. 1E400 fits the extended format but not a double,
// so it is an overflow; a digit integer beyond the extended range, such as 1E4933, is not a number
// at all.
enum class Outcome { number, notANumber, overflow };

// The rows fill these members by position and may stop after outcome, so the order matters, and a
// new member needs a default and a place at the end.
struct LongCase {
    const char* name;
    // A function rather than a string, so the table and its copies stay small and a text takes up
    // memory only while its caller holds it. Each call builds it anew.
    std::function<std::string()> text;
    char32_t separator;
    Outcome outcome;
    // Read only for Outcome::number. With relativeError at 0 the test asks for equality, otherwise
    // it allows value × relativeError: 11.8 × 4940 × 2^-63 is about 6.3E-15.
    double value = 0;
    // The digit-by-digit N rounds at every step once it leaves 64 bits, so a value built from
    // thousands of digits is only known to within a relative error of about steps × 2^-63.
    double relativeError = 0;
};

// 1 × 10^4932 is below the largest extended value (1.18973... × 10^4932); 2 × 10^4932 and
// 10^4933 are above it.
inline const LongCase kCases[] = {
    {"ten million digits", [] { return repeat("7", kTenMillion); }, U',', Outcome::notANumber},
    {"ten million zeros", [] { return repeat("0", kTenMillion); }, U',', Outcome::number, 0},
    {"ten million leading zeros", [] { return repeat("0", kTenMillion) + "12,5"; }, U',',
     Outcome::number, 12.5},
    {"ten million fraction zeros before a digit: X - F <= -5120",
     [] { return "0," + repeat("0", kTenMillion) + "1"; }, U',', Outcome::number, 0},
    {"ten million trailing fraction zeros: N beyond the extended range",
     [] { return "12,5" + repeat("0", kTenMillion); }, U',', Outcome::notANumber},
    {"4930 trailing fraction zeros: N = 1.18E4932 fits", [] { return "11,8" + repeat("0", 4930); },
     U',', Outcome::number, 11.8, 4940 * 0x1p-63},
    {"4930 trailing fraction zeros: N = 1.25E4932 does not fit",
     [] { return "12,5" + repeat("0", 4930); }, U',', Outcome::notANumber},
    {"N = 1E4932 scaled by E-4932", [] { return "1" + repeat("0", 4932) + "E-4932"; }, U',',
     Outcome::number, 1, 4940 * 0x1p-63},
    {"N = 2E4932 scaled by E-4999", [] { return "2" + repeat("0", 4932) + "E-4999"; }, U',',
     Outcome::notANumber},
    {"N = 1E4933 with X - F far below -5120",
     [] { return "0," + repeat("0", kTenMillion) + "1" + repeat("0", 4933); }, U',',
     Outcome::notANumber},
    {"ten million blanks", [] { return repeat(" ", kTenMillion); }, U',', Outcome::notANumber},
    {"a digit between ten million blanks each side",
     [] { return repeat(" ", kTenMillion) + "7" + repeat(" ", kTenMillion); }, U',',
     Outcome::number, 7},
    {"ten million blanks inside", [] { return "7" + repeat(" ", kTenMillion) + "7"; }, U',',
     Outcome::notANumber},
    {"ten million tabs", [] { return repeat("\t", kTenMillion); }, U',', Outcome::notANumber},
    {"a million separators", [] { return repeat(",", kMillion); }, U',', Outcome::notANumber},
    {"a digit and a million separators", [] { return "1" + repeat(",", kMillion); }, U',',
     Outcome::notANumber},
    {"a million U+066B separators", [] { return repeat("\u066B", kMillion); }, U'\u066B',
     Outcome::notANumber},
    {"a million full stops with the separator U+066B", [] { return "1" + repeat(".", kMillion); },
     U'\u066B', Outcome::notANumber},
    {"a million first bytes of U+066B", [] { return "1" + repeat("\xD9", kMillion); }, U'\u066B',
     Outcome::notANumber},
    {"a million signs", [] { return repeat("-", kMillion) + "1"; }, U',', Outcome::notANumber},
    {"a million exponent signs", [] { return "1E" + repeat("+", kMillion); }, U',',
     Outcome::notANumber},
    {"a million exponent letters", [] { return "1" + repeat("E", kMillion); }, U',',
     Outcome::notANumber},
    {"ten million exponent zeros, then 1", [] { return "1E" + repeat("0", kTenMillion) + "1"; },
     U',', Outcome::number, 10},
    {"ten million exponent zeros, then 400", [] { return "1E" + repeat("0", kTenMillion) + "400"; },
     U',', Outcome::overflow},
    {"ten million exponent zeros, then -400",
     [] { return "1E-" + repeat("0", kTenMillion) + "400"; }, U',', Outcome::number, 0},
    {"ten million exponent digits: the 500 stop leaves them",
     [] { return "1E" + repeat("1", kTenMillion); }, U',', Outcome::notANumber},
    {"ten million digits of an exponent that stays 0, then a blank tail",
     [] { return "5,E" + repeat("0", kTenMillion) + repeat(" ", kTenMillion); }, U',',
     Outcome::number, 5},
    {"a zero byte after the number", [] { return "12" + std::string(kMillion, '\0'); }, U',',
     Outcome::notANumber},
};

// The case's name in the test's report.
inline void PrintTo(const LongCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace rows
