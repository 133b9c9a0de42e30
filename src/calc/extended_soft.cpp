#include "extended_soft.h"

#include <algorithm>
#include <utility>

#include "soft_wide.h"

namespace calc {
inline namespace soft {

using detail::Wide;

namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// m << n and m >> n for n < 128.
constexpr Wide shiftLeft(Wide m, unsigned n) noexcept {
    if (n == 0) return m;
    if (n >= 64) return {m.lo << (n - 64), 0};
    return {(m.hi << n) | (m.lo >> (64 - n)), m.lo << n};
}
constexpr Wide shiftRight(Wide m, unsigned n) noexcept {
    if (n == 0) return m;
    if (n >= 64) return {0, m.hi >> (n - 64)};
    return {m.hi >> n, (m.lo >> n) | (m.hi << (64 - n))};
}

// m >> n (n >= 1) rounded to nearest, ties to even, by the n bits shifted out. This is the one
// rounding step: to the 64-bit significand, to a double's 53 bits and to a whole number.
constexpr Wide roundShiftRight(Wide m, unsigned n) noexcept {
    // Past 128 bits the whole of m is below half a unit of the first kept bit.
    if (n > 128) return {};
    Wide kept = n == 128 ? Wide{} : shiftRight(m, n);
    const Wide dropped = shiftLeft(m, 128 - n);
    // The first dropped bit (the round bit) says whether the dropped part is at least half a
    // unit of the last kept bit; the bits after it (the sticky bits) whether it is more than
    // exactly half. Only an exact half asks the last kept bit, and rounds to make it even.
    const bool roundBit = (dropped.hi >> 63) != 0;
    const bool sticky = (dropped.hi << 1) != 0 || dropped.lo != 0;
    if (roundBit && (sticky || (kept.lo & 1) != 0)) {
        kept.lo += 1;
        if (kept.lo == 0) kept.hi += 1;
    }
    return kept;
}

}  // namespace

struct Extended::Ops {
    // A finite non-zero value as significand × 2^(exponent − 63), the significand's top bit set
    // (subnormals normalized, so their exponent lies below −16382).
    struct Parts {
        int exponent;
        std::uint64_t significand;
    };

    static constexpr int kMaxExponent = 16383;
    static constexpr int kMinExponent = 1 - kBias;

    static constexpr Parts unpack(Extended x) noexcept {
        if (x.biasedExponent() == 0) {
            const int shift = std::countl_zero(x.significand_);
            return {kMinExponent - shift, x.significand_ << shift};
        }
        return {static_cast<int>(x.biasedExponent()) - kBias, x.significand_};
    }

    static constexpr unsigned signOf(bool negative) noexcept { return negative ? 0x8000u : 0u; }
    static constexpr Extended zero(bool negative) noexcept { return {0, signOf(negative)}; }
    static constexpr Extended infinity(bool negative) noexcept {
        return {kIntegerBit, signOf(negative) | kMaxBiased};
    }
    // The FPU's answer to an invalid operation (0 × ∞, ∞ ÷ ∞, 0 ÷ 0, ∞ − ∞).
    static constexpr Extended defaultNaN() noexcept {
        return {kIntegerBit | kQuietBit, 0x8000u | kMaxBiased};
    }
    // A NaN operand passes through, made quiet. Of two, a quiet one before a signalling one,
    // else the one with the larger significand.
    static constexpr Extended propagateNaN(Extended a, Extended b) noexcept {
        const auto quiet = [](Extended x) {
            return Extended(x.significand_ | kQuietBit, x.signExponent_);
        };
        if (!b.isNaN()) return quiet(a);
        if (!a.isNaN()) return quiet(b);
        const bool aQuiet = (a.significand_ & kQuietBit) != 0;
        const bool bQuiet = (b.significand_ & kQuietBit) != 0;
        if (aQuiet != bQuiet) return aQuiet ? a : quiet(b);
        if (a.significand_ != b.significand_) return quiet(a.significand_ > b.significand_ ? a : b);
        return quiet(a.signBit() ? b : a);
    }

    // The extended value nearest to m × 2^(exponent − 127), m's top bit set: every arithmetic
    // result goes through here, so it is rounded once.
    static Extended pack(bool negative, int exponent, Wide m) noexcept {
        if (exponent > kMaxExponent) return infinity(negative);
        // Below the normal range the significand is shifted further, to the fixed scale of the
        // subnormals (biased exponent 0 weighs its significand like biased exponent 1).
        const int below = exponent < kMinExponent ? kMinExponent - exponent : 0;
        const Wide rounded = roundShiftRight(m, 64 + static_cast<unsigned>(std::min(below, 65)));
        const unsigned sign = signOf(negative);
        if (below > 0) {
            // A subnormal, or one rounded up to 2^63: the smallest normal value.
            return {rounded.lo, sign | static_cast<unsigned>(rounded.lo >> 63)};
        }
        if (rounded.hi != 0) {
            // Rounded up out of the 64 bits: 2^64 is 2^63 one exponent higher.
            if (exponent == kMaxExponent) return infinity(negative);
            return {kTopBit, sign | static_cast<unsigned>(exponent + 1 + kBias)};
        }
        return {rounded.lo, sign | static_cast<unsigned>(exponent + kBias)};
    }

    static Extended multiply(Extended a, Extended b) noexcept {
        const bool negative = a.signBit() != b.signBit();
        if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
        if (a.isInfinite() || b.isInfinite()) {
            return a.isZero() || b.isZero() ? defaultNaN() : infinity(negative);
        }
        if (a.isZero() || b.isZero()) return zero(negative);
        const Parts x = unpack(a);
        const Parts y = unpack(b);
        // The product of two significands lies in [2^126, 2^128); all of its 128 bits are
        // kept, so the rounding sees the exact product.
        Wide product = detail::multiply(x.significand, y.significand);
        int exponent = x.exponent + y.exponent + 1;
        if ((product.hi >> 63) == 0) {
            product = shiftLeft(product, 1);
            --exponent;
        }
        return pack(negative, exponent, product);
    }

    static Extended divide(Extended a, Extended b) noexcept {
        const bool negative = a.signBit() != b.signBit();
        if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
        if (a.isInfinite()) return b.isInfinite() ? defaultNaN() : infinity(negative);
        if (b.isInfinite()) return zero(negative);
        if (b.isZero()) return a.isZero() ? defaultNaN() : infinity(negative);
        if (a.isZero()) return zero(negative);
        const Parts x = unpack(a);
        const Parts y = unpack(b);
        // The dividend's significand is placed so that the 64-bit quotient has its top bit set.
        int exponent = x.exponent - y.exponent;
        Wide dividend{x.significand >> 1, x.significand << 63};
        if (x.significand < y.significand) {
            dividend = {x.significand, 0};
            --exponent;
        }
        const auto [quotient, remainder] = detail::divide(dividend, y.significand);
        // The rest of the quotient, remainder ÷ divisor, matters to the rounding through two
        // bits only: the round bit (the rest is at least one half) and below it the sticky bit
        // (the rest is neither zero nor exactly one half).
        const std::uint64_t toHalf = y.significand - remainder;
        const std::uint64_t roundBit = remainder >= toHalf ? kTopBit : 0;
        const std::uint64_t sticky = remainder != 0 && remainder != toHalf ? 1 : 0;
        return pack(negative, exponent, {quotient, roundBit | sticky});
    }

    static Extended add(Extended a, Extended b) noexcept {
        if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
        if (a.isInfinite() || b.isInfinite()) {
            if (a.isInfinite() && b.isInfinite() && a.signBit() != b.signBit()) {
                return defaultNaN();
            }
            return a.isInfinite() ? a : b;
        }
        if (a.isZero() && b.isZero()) return zero(a.signBit() && b.signBit());
        if (a.isZero()) return b;
        if (b.isZero()) return a;
        if (magnitudeBelow(a, b)) std::swap(a, b);
        const Parts x = unpack(a);
        const Parts y = unpack(b);
        // The smaller operand, aligned to the larger; bits it loses past the 128-bit window are
        // kept as a 1 in the lowest bit (sticky), far enough below the round bit that they can
        // only tell "a little more" from "exactly", which is all the rounding asks of them.
        const auto distance = static_cast<unsigned>(x.exponent - y.exponent);
        Wide smaller{0, 1};
        if (distance < 128) {
            smaller = shiftRight({y.significand, 0}, distance);
            if (distance > 64 && (y.significand << (128 - distance)) != 0) smaller.lo |= 1;
        }
        int exponent = x.exponent;
        if (a.signBit() == b.signBit()) {
            Wide sum{x.significand + smaller.hi, smaller.lo};
            if (sum.hi < x.significand) {
                // Carried out of 128 bits: one place right, the bit shifted out kept as sticky.
                const std::uint64_t lost = sum.lo & 1;
                sum = shiftRight(sum, 1);
                sum = {sum.hi | kTopBit, sum.lo | lost};
                ++exponent;
            }
            return pack(a.signBit(), exponent, sum);
        }
        const Wide difference{x.significand - smaller.hi - (smaller.lo != 0 ? 1 : 0),
                              0 - smaller.lo};
        if ((difference.hi | difference.lo) == 0) return zero(false);
        const int shift = difference.hi != 0 ? std::countl_zero(difference.hi)
                                             : 64 + std::countl_zero(difference.lo);
        return pack(a.signBit(), exponent - shift,
                    shiftLeft(difference, static_cast<unsigned>(shift)));
    }
};

Extended Extended::timesTenPlus(unsigned digit) const noexcept {
    return Ops::add(Ops::multiply(*this, fromUint64(10)), fromUint64(digit));
}

Extended operator*(Extended a, Extended b) noexcept {
    return Extended::Ops::multiply(a, b);
}

Extended operator/(Extended a, Extended b) noexcept {
    return Extended::Ops::divide(a, b);
}

std::optional<double> Extended::toDouble() const noexcept {
    const std::uint64_t sign = signBit() ? kTopBit : 0;
    if (isNaN()) {
        // The top 52 fraction bits, made quiet, as the FPU stores a NaN.
        const std::uint64_t fraction = ((significand_ | kQuietBit) & ~kIntegerBit) >> 11;
        return std::bit_cast<double>(sign | 0x7FF0000000000000u | fraction);
    }
    if (isInfinite()) return std::nullopt;
    if (isZero()) return std::bit_cast<double>(sign);
    const Ops::Parts x = Ops::unpack(*this);
    if (x.exponent > 1023) return std::nullopt;
    // Below −1022 the double is subnormal: fewer bits are kept, at the fixed scale 2^−1074.
    const int below = x.exponent < -1022 ? -1022 - x.exponent : 0;
    const Wide rounded =
        roundShiftRight({x.significand, 0}, 64 + 11 + static_cast<unsigned>(std::min(below, 54)));
    // The rounded significand carries the hidden bit (or the carry out of it) into the
    // exponent field by addition.
    const std::uint64_t exponentField =
        below > 0 ? 0 : static_cast<std::uint64_t>(x.exponent + 1022) << 52;
    const std::uint64_t magnitude = exponentField + rounded.lo;
    if (magnitude >= 0x7FF0000000000000u) return std::nullopt;
    return std::bit_cast<double>(sign | magnitude);
}

Extended Extended::roundToWhole() const noexcept {
    if (isNaN() || isInfinite()) return *this;
    if (isZero()) return Extended();
    const Ops::Parts x = Ops::unpack(*this);
    if (x.exponent >= 63) return *this;
    const Wide whole = roundShiftRight({x.significand, 0},
                                       64 + static_cast<unsigned>(std::min(63 - x.exponent, 65)));
    const Extended magnitude = fromUint64(whole.lo);
    return signBit() ? -magnitude : magnitude;
}

}  // namespace soft
}  // namespace calc
