#pragma once

#include <array>
#include <cstddef>

#include "extended.h"
#include "powers_of_ten.h"

namespace calc::detail {

template <std::size_t N>
constexpr std::array<Extended, N> toExtended(const std::array<ExtendedBits, N>& bits) {
    std::array<Extended, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = Extended::fromBits(bits[i]);
    return out;
}

inline constexpr auto kSmallFactors = toExtended(kSmallPowersOfTen);
inline constexpr auto kMediumFactors = toExtended(kMediumPowersOfTen);
inline constexpr auto kLargeFactors = toExtended(kLargePowersOfTen);

// Below this power the scaled value is taken as zero.
inline constexpr int kSmallestPower = -5120;

// x × 10^k (x ÷ 10^|k| for negative k), applied as up to three stored factors in the order
// 10^(|k| mod 32), 10^(32 × ((|k| div 32) mod 16)), 10^(512 × (|k| div 512)), each step
// rounded. Requires |k| < 5120.
inline Extended scaleByPowerOfTen(Extended x, int k) noexcept {
    const bool divide = k < 0;
    const unsigned a = divide ? static_cast<unsigned>(-k) : static_cast<unsigned>(k);
    const auto apply = [&](Extended factor) { x = divide ? x / factor : x * factor; };
    apply(kSmallFactors[a % 32]);
    if ((a / 32) % 16 != 0) apply(kMediumFactors[(a / 32) % 16]);
    if (a >= 512) apply(kLargeFactors[a / 512]);
    return x;
}

}  // namespace calc::detail
