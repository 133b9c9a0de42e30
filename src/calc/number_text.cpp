/*
 * Reads numbers from text and writes them with up to four significant digits, both with a
 * separator the caller gives. Reading gathers all mantissa digits into one integer and then scales
 * it by a single power of ten, the written exponent less the count of fraction digits. Writing
 * goes the other way: it scales the double to an 18-digit integer, rounds that to four digits and
 * chooses plain or exponent form.
 */
#include "calc/number_text.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "scale.h"
#include "utf8.h"

namespace calc {

namespace {

using detail::Utf8Char;

bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}
unsigned digitValue(char c) noexcept {
    return static_cast<unsigned>(c - '0');
}

// The integer of all mantissa digits, built as the running value times ten plus the digit.
// While it fits 64 bits every step is exact in the extended format too, so it is kept as an
// integer until then.
class DigitAccumulator {
public:
    void take(unsigned digit) noexcept {
        if (!wide_) {
            // The limit leaves room for a digit of 9: 1844674407370955160 × 10 + 9 still fits,
            // while a value one higher could wrap.
            if (small_ <= (std::numeric_limits<std::uint64_t>::max() - 9) / 10) {
                small_ = small_ * 10 + digit;
                return;
            }
            wide_ = true;
            value_ = Extended::fromUint64(small_);
        }
        if (!value_.isInfinite()) value_ = value_.timesTenPlus(digit);
    }
    Extended value() const noexcept { return wide_ ? value_ : Extended::fromUint64(small_); }
    bool isInfinite() const noexcept { return wide_ && value_.isInfinite(); }

private:
    std::uint64_t small_ = 0;
    Extended value_;
    bool wide_ = false;
};

// Exponent digits are read until the value reaches this, so it is at most 499 × 10 + 9 = 4999,
// within what scaleByPowerOfTen() accepts. "1E5000" stops at 500, and the digit left over makes
// the text not a number.
constexpr int kExponentStop = 500;

}  // namespace

Conversion convertText(std::string_view text, char32_t separator) noexcept {
    const Utf8Char sep(separator);
    const std::size_t n = text.size();
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < n && text[i] == ' ') ++i;
    };
    constexpr Conversion kNotANumber{ConversionStatus::notANumber, 0.0};

    skipBlanks();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    DigitAccumulator digits;
    bool tookMantissa = false;
    while (i < n && isDigit(text[i])) {
        digits.take(digitValue(text[i++]));
        tookMantissa = true;
    }
    std::int64_t fractionDigits = 0;
    if (text.substr(i).starts_with(sep.view())) {
        i += sep.view().size();
        // A separator counts as a mantissa even with no digit beside it, so "," alone reads as
        // zero.
        tookMantissa = true;
        while (i < n && isDigit(text[i])) {
            digits.take(digitValue(text[i++]));
            ++fractionDigits;
        }
    }
    if (!tookMantissa) return kNotANumber;

    int exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        // The digits may be missing: "5E" reads as 5.
        while (i < n && isDigit(text[i]) && exponent < kExponentStop) {
            exponent = exponent * 10 + static_cast<int>(digitValue(text[i++]));
        }
        if (negativeExponent) exponent = -exponent;
    }
    skipBlanks();
    if (i != n) return kNotANumber;

    if (digits.isInfinite()) return kNotANumber;
    // With separator ',', "1,25E1" gives the digits 125 and the power 1 - 2 = -1, hence 12.5.
    const std::int64_t power = exponent - fractionDigits;
    double magnitude = 0.0;
    // A smaller power leaves the magnitude at zero with status ok, and never reaches the scaling,
    // which requires |k| < 5120.
    if (power > detail::kSmallestPower) {
        const Extended scaled = detail::scaleByPowerOfTen(digits.value(), static_cast<int>(power));
        // Past the extended format the text is not a number; past the range of a double alone it
        // is an overflow.
        if (scaled.isInfinite()) return kNotANumber;
        const auto stored = scaled.toDouble();
        if (!stored) return {ConversionStatus::overflow, 0.0};
        magnitude = *stored;
    }
    return {ConversionStatus::ok, negative ? -magnitude : magnitude};
}

namespace {

// floor(e × log10 2) for the binary exponents of doubles (exact for |e| < 2600).
constexpr int floorLog10Pow2(int e) noexcept {
    // The shift rounds towards minus infinity, as floor needs: e = -1 gives -1, where a division
    // would give 0.
    return (e * 78913) >> 18;
}

// e with 2^e <= |v| < 2^(e+1), for a finite non-zero double, subnormals included.
int binaryExponent(double v) noexcept {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v) & ~(std::uint64_t{1} << 63);
    const int biased = static_cast<int>(bits >> 52);
    if (biased != 0) return biased - 1023;
    // A subnormal is bits × 2^-1074, so its highest set bit gives the exponent: bits = 1 has width
    // 1 and gives -1074.
    return -1075 + static_cast<int>(std::bit_width(bits));
}

constexpr std::uint64_t kTen13 = 10'000'000'000'000;
constexpr std::uint64_t kTen14 = 100'000'000'000'000;

char* appendDigits(char* out, const char* digits, std::size_t count) noexcept {
    for (std::size_t k = 0; k < count; ++k) *out++ = digits[k];
    return out;
}

char* appendSeparator(char* out, const Utf8Char& sep) noexcept {
    return appendDigits(out, sep.view().data(), sep.view().size());
}

}  // namespace

// Writes no terminating zero; the returned count of bytes is the only mark of the end.
std::size_t formatGeneralTo(char* out, double value, char32_t separator) noexcept {
    char* const start = out;
    if (value == 0.0) {
        *out = '0';
        return 1;
    }
    const Utf8Char sep(separator);
    const bool negative = value < 0;
    const double magnitude = negative ? -value : value;

    // 18 significant digits of the stored double: |v| = 0.D1...D18 × 10^e10.
    int e10 = floorLog10Pow2(binaryExponent(magnitude)) + 1;
    Extended scaled =
        detail::scaleByPowerOfTen(Extended::fromDouble(magnitude), 18 - e10).roundToWhole();
    constexpr Extended kTen18 = Extended::fromUint64(1'000'000'000'000'000'000);
    // The estimate of e10 comes from the power of two at or below the value and can be one too
    // small. For 12 it is 1, which gives 1.2 × 10^18; dividing by ten brings back 18 digits, and
    // e10 becomes 2.
    if (scaled >= kTen18) {
        scaled = (scaled / Extended::fromUint64(10)).roundToWhole();
        ++e10;
    }
    const std::uint64_t d18 = scaled.toUint64();

    // Four digits, rounded half away from zero on the fifth.
    std::uint64_t four = d18 / kTen14;
    if ((d18 / kTen13) % 10 >= 5) ++four;
    // 9999.5 rounds up to 10000, one digit too many: it becomes the single digit 1 with e10 raised
    // from 4 to 5, and is written as 1E04.
    if (four == 10'000) {
        four = 1;
        ++e10;
    }
    char digits[4];
    std::size_t count = 0;
    for (std::uint64_t divisor = four >= 1000  ? 1000
                                 : four >= 100 ? 100
                                 : four >= 10  ? 10
                                               : 1;
         divisor != 0; divisor /= 10) {
        digits[count++] = static_cast<char>('0' + (four / divisor) % 10);
    }
    while (count > 1 && digits[count - 1] == '0') --count;

    if (negative) *out++ = '-';
    if (e10 >= 1 && e10 <= 4) {
        const std::size_t whole = static_cast<std::size_t>(e10);
        if (count <= whole) {
            out = appendDigits(out, digits, count);
            // Puts back trailing zeros cut above: 1200 is held as the digits 12 with e10 = 4.
            for (std::size_t k = count; k < whole; ++k) *out++ = '0';
        } else {
            out = appendDigits(out, digits, whole);
            out = appendSeparator(out, sep);
            out = appendDigits(out, digits + whole, count - whole);
        }
    } else if (e10 <= 0 && e10 >= -3) {
        *out++ = '0';
        out = appendSeparator(out, sep);
        // 0.05 is 0.5 × 10^-1, so one zero goes between the separator and the digits.
        for (int k = 0; k < -e10; ++k) *out++ = '0';
        out = appendDigits(out, digits, count);
    } else {
        *out++ = digits[0];
        if (count > 1) {
            out = appendSeparator(out, sep);
            out = appendDigits(out, digits + 1, count - 1);
        }
        *out++ = 'E';
        // This form has its first digit before the separator, so its exponent is one less than
        // e10.
        int shown = e10 - 1;
        if (shown < 0) {
            *out++ = '-';
            shown = -shown;
        }
        if (shown >= 100) *out++ = static_cast<char>('0' + shown / 100);
        *out++ = static_cast<char>('0' + (shown / 10) % 10);
        *out++ = static_cast<char>('0' + shown % 10);
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace calc
