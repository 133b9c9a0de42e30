#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "extended_bits.h"

namespace calc {
inline namespace soft {

// The x87 extended type computed in software, for CPUs and compilers whose long double is
// another format. It holds the same fields as the x87 register (sign, 15-bit biased exponent,
// 64-bit significand with explicit integer bit), subnormals included, and every operation gives
// the same bits as the FPU with its default control word: round to nearest, ties to even,
// overflow to infinity, underflow to a subnormal or zero.
//   Extended::fromUint64(10)                 -> biasedExponent() 16386, significand() 0xA0...0
//   Extended::fromUint64(1) / Extended::fromUint64(3)
//                                             -> significand() 0xAAAAAAAAAAAAAAAB (rounded up)
//   Extended::fromUint64(UINT64_MAX).timesTenPlus(9)
//                                             -> 184467440737095516160 (each step rounded to
//                                                a multiple of 16)
//   Extended::fromDouble(0x1p-1074)          -> a normal extended value (biased 15309)
// With the smallest normal value m = Extended::fromBits({0x8000000000000000, -16382}):
//   m / Extended::fromUint64(2)              -> subnormal: biased 0, significand 2^62
//   m / Extended::fromBits({0x8000000000000000, 64})
//                                             -> 0: exactly half the smallest subnormal, a
//                                                tie, rounded to even
//   Extended::fromBits({0xC000000000000000, -16382}) /
//       Extended::fromBits({0x8000000000000000, 63})
//                                             -> significand 2 (1.5 units, rounded to even)
//   Extended::fromBits({0xFFFFFFFFFFFFFC00, 1023}).toDouble()
//                                             -> nullopt (DBL_MAX and a half unit: a tie,
//                                                rounded to even, which is 2^1024)
class Extended {
public:
    constexpr Extended() noexcept = default;

    static constexpr Extended fromUint64(std::uint64_t n) noexcept {
        if (n == 0) return Extended();
        const int shift = std::countl_zero(n);
        return Extended(n << shift, static_cast<unsigned>(kBias + 63 - shift));
    }

    // Exact for every double; a NaN becomes quiet, as the FPU loads it.
    static constexpr Extended fromDouble(double d) noexcept {
        const auto bits = std::bit_cast<std::uint64_t>(d);
        const unsigned sign = static_cast<unsigned>(bits >> 63) << 15;
        const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        if (biased == 0x7FF) {
            const std::uint64_t quiet = fraction != 0 ? kQuietBit : 0;
            return Extended(kIntegerBit | quiet | (fraction << 11), sign | kMaxBiased);
        }
        if (biased == 0) {
            if (fraction == 0) return Extended(0, sign);
            const int shift = std::countl_zero(fraction);
            return Extended(fraction << shift, sign | static_cast<unsigned>(kBias - 1011 - shift));
        }
        return Extended(kIntegerBit | (fraction << 11),
                        sign | static_cast<unsigned>(biased - 1023 + kBias));
    }

    // A finite normal value from its fields (see ExtendedBits).
    static constexpr Extended fromBits(ExtendedBits b) noexcept {
        return Extended(b.significand, static_cast<unsigned>(b.exponent + kBias));
    }

    // round(round(x × 10) + digit): two roundings, as two FPU instructions would do.
    Extended timesTenPlus(unsigned digit) const noexcept;
    friend Extended operator*(Extended a, Extended b) noexcept;
    friend Extended operator/(Extended a, Extended b) noexcept;
    constexpr Extended operator-() const noexcept {
        return Extended(significand_, signExponent_ ^ 0x8000u);
    }

    // IEEE comparisons: -0 equals +0; a NaN is unordered (all three are false).
    friend constexpr bool operator==(Extended a, Extended b) noexcept {
        if (a.isNaN() || b.isNaN()) return false;
        if (a.isZero() && b.isZero()) return true;
        return a.significand_ == b.significand_ && a.signExponent_ == b.signExponent_;
    }
    friend constexpr bool operator<(Extended a, Extended b) noexcept {
        if (a.isNaN() || b.isNaN() || (a.isZero() && b.isZero())) return false;
        if (a.signBit() != b.signBit()) return a.signBit();
        return a.signBit() ? magnitudeBelow(b, a) : magnitudeBelow(a, b);
    }
    friend constexpr bool operator>=(Extended a, Extended b) noexcept {
        return !a.isNaN() && !b.isNaN() && !(a < b);
    }

    constexpr bool isInfinite() const noexcept {
        return biasedExponent() == kMaxBiased && significand_ == kIntegerBit;
    }

    // The nearest double (subnormal or zero below its range); nullopt if that is beyond DBL_MAX.
    //   Extended::fromUint64(3).toDouble()                  -> 3.0
    //   (Extended::fromUint64(1) / Extended::fromUint64(10)).toDouble() -> 0.1
    std::optional<double> toDouble() const noexcept;

    // The nearest whole number, ties to even; values of 2^63 or more (and infinities) as they
    // are. A negative value keeps its sign (-0.3 -> -0), a zero becomes +0.
    //   Extended::fromDouble(2.5).roundToWhole()  -> 2
    //   Extended::fromDouble(3.5).roundToWhole()  -> 4
    //   Extended::fromDouble(-2.51).roundToWhole() -> -3
    Extended roundToWhole() const noexcept;

    // The whole part, for values from 0 up to below 2^64.
    constexpr std::uint64_t toUint64() const noexcept {
        const int exponent = static_cast<int>(biasedExponent()) - kBias;
        if (exponent < 0) return 0;
        return significand_ >> (63 - exponent);
    }

    // The stored fields, for tests: sign, biased exponent (15 bits), significand.
    constexpr bool signBit() const noexcept { return (signExponent_ >> 15) != 0; }
    constexpr unsigned biasedExponent() const noexcept { return signExponent_ & kMaxBiased; }
    constexpr std::uint64_t significand() const noexcept { return significand_; }

private:
    struct Ops;

    static constexpr int kBias = 16383;
    static constexpr unsigned kMaxBiased = 0x7FFF;
    static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

    constexpr Extended(std::uint64_t significand, unsigned signExponent) noexcept
        : significand_(significand), signExponent_(static_cast<std::uint16_t>(signExponent)) {}

    constexpr bool isZero() const noexcept { return biasedExponent() == 0 && significand_ == 0; }
    constexpr bool isNaN() const noexcept {
        return biasedExponent() == kMaxBiased && significand_ != kIntegerBit;
    }
    // |a| < |b|: the fields order like the magnitudes, subnormals below the normal values.
    static constexpr bool magnitudeBelow(Extended a, Extended b) noexcept {
        if (a.biasedExponent() != b.biasedExponent()) {
            return a.biasedExponent() < b.biasedExponent();
        }
        return a.significand_ < b.significand_;
    }

    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;
};

}  // namespace soft
}  // namespace calc
