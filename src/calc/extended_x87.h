#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <optional>

#include "extended_bits.h"

namespace calc {
inline namespace x87 {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "this build needs long double to be the x87 80-bit extended format");

// The x87 extended type on the hardware that has it: every operation is one FPU instruction,
// rounded to 64 significand bits, ties to even (the FPU's default control word).
class Extended {
public:
    constexpr Extended() noexcept = default;

    static constexpr Extended fromUint64(std::uint64_t n) noexcept {
        return Extended(static_cast<long double>(n));
    }
    static constexpr Extended fromDouble(double d) noexcept {
        return Extended(static_cast<long double>(d));
    }
    static constexpr Extended fromBits(ExtendedBits b) noexcept {
        return Extended(std::bit_cast<long double>(
            Fields{b.significand, static_cast<std::uint16_t>(b.exponent + 16383), {0, 0, 0}}));
    }

    Extended timesTenPlus(unsigned digit) const noexcept {
        // Two statements: a compiler that contracts a * b + c within one expression would
        // otherwise fold it with a single rounding.
        const long double times10 = v_ * 10.0L;
        return Extended(times10 + static_cast<long double>(digit));
    }
    friend Extended operator*(Extended a, Extended b) noexcept { return Extended(a.v_ * b.v_); }
    friend Extended operator/(Extended a, Extended b) noexcept { return Extended(a.v_ / b.v_); }
    Extended operator-() const noexcept { return Extended(-v_); }

    friend bool operator==(Extended a, Extended b) noexcept { return a.v_ == b.v_; }
    friend bool operator<(Extended a, Extended b) noexcept { return a.v_ < b.v_; }
    friend bool operator>=(Extended a, Extended b) noexcept { return a.v_ >= b.v_; }

    bool isInfinite() const noexcept { return v_ > LDBL_MAX || v_ < -LDBL_MAX; }

    std::optional<double> toDouble() const noexcept {
        const double d = static_cast<double>(v_);
        if (d > DBL_MAX || d < -DBL_MAX) return std::nullopt;
        return d;
    }

    Extended roundToWhole() const noexcept {
        // Adding 2^63 pushes the fraction bits out of the 64-bit significand, so the FPU
        // rounds them away (ties to even); values of 2^63 or more are whole already.
        constexpr long double kTwo63 = 9223372036854775808.0L;
        const bool negative = v_ < 0;
        const long double m = negative ? -v_ : v_;
        if (!(m < kTwo63)) return *this;
        const long double r = (m + kTwo63) - kTwo63;
        return Extended(negative ? -r : r);
    }

    std::uint64_t toUint64() const noexcept { return static_cast<std::uint64_t>(v_); }

    // The stored fields, for tests: sign, biased exponent (15 bits), significand.
    bool signBit() const noexcept { return raw().signExponent >> 15; }
    unsigned biasedExponent() const noexcept { return raw().signExponent & 0x7FFFu; }
    std::uint64_t significand() const noexcept { return raw().significand; }

private:
    struct Fields {
        std::uint64_t significand;
        std::uint16_t signExponent;
        std::uint16_t padding[3];
    };
    constexpr explicit Extended(long double v) noexcept : v_(v) {}
    Fields raw() const noexcept { return std::bit_cast<Fields>(v_); }

    long double v_ = 0.0L;
};

}  // namespace x87
}  // namespace calc
