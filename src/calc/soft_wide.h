#pragma once

#include <cstdint>

namespace calc::detail {

// An unsigned 128-bit integer as two 64-bit halves: hi × 2^64 + lo.
struct Wide {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
};

struct WideQuotient {
    std::uint64_t quotient;
    std::uint64_t remainder;
};

// a × b, exact, from four 32 × 32 products.
//   multiplyPortable(2^63, 6) -> {3, 0}
constexpr Wide multiplyPortable(std::uint64_t a, std::uint64_t b) noexcept {
    constexpr std::uint64_t kLow = 0xFFFFFFFFu;
    const std::uint64_t ll = (a & kLow) * (b & kLow);
    const std::uint64_t lh = (a & kLow) * (b >> 32);
    const std::uint64_t hl = (a >> 32) * (b & kLow);
    const std::uint64_t hh = (a >> 32) * (b >> 32);
    // Below 3 × 2^32, so the sum of the middle column cannot overflow.
    const std::uint64_t middle = (ll >> 32) + (lh & kLow) + (hl & kLow);
    return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & kLow)};
}

// n ÷ d for n.hi < d and d >= 2^63 (so the quotient fits 64 bits), as two 32-bit quotient
// digits (Knuth's algorithm D).
//   dividePortable({2^62, 0}, 2^63 + 2^62) -> quotient 0x5555555555555555, remainder 2^62
constexpr WideQuotient dividePortable(Wide n, std::uint64_t d) noexcept {
    constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
    const std::uint64_t dHi = d >> 32;
    const std::uint64_t dLo = d & (kBase - 1);
    // The digit of (top × 2^32 + next) ÷ d, for top < d: estimated from the divisor's high
    // half, then lowered while it is too large (at most twice, since d is normalized).
    const auto digit = [&](std::uint64_t top, std::uint64_t next) {
        std::uint64_t q = top / dHi;
        std::uint64_t r = top - q * dHi;
        while (q >= kBase || q * dLo > ((r << 32) | next)) {
            --q;
            r += dHi;
            if (r >= kBase) break;
        }
        return q;
    };
    const std::uint64_t n1 = n.lo >> 32;
    const std::uint64_t n0 = n.lo & (kBase - 1);
    const std::uint64_t q1 = digit(n.hi, n1);
    // The partial remainder is below d, so it is exact modulo 2^64.
    const std::uint64_t rest = ((n.hi << 32) | n1) - q1 * d;
    const std::uint64_t q0 = digit(rest, n0);
    return {(q1 << 32) | q0, ((rest << 32) | n0) - q0 * d};
}

#if defined(__SIZEOF_INT128__) && !defined(POEZDKA_SOFT_EXTENDED_PORTABLE)

__extension__ typedef unsigned __int128 Uint128;

inline Wide multiply(std::uint64_t a, std::uint64_t b) noexcept {
    const Uint128 p = static_cast<Uint128>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
}

inline WideQuotient divide(Wide n, std::uint64_t d) noexcept {
    const Uint128 q = ((static_cast<Uint128>(n.hi) << 64) | n.lo) / d;
    const auto quotient = static_cast<std::uint64_t>(q);
    return {quotient, n.lo - quotient * d};
}

#else

inline Wide multiply(std::uint64_t a, std::uint64_t b) noexcept {
    return multiplyPortable(a, b);
}
inline WideQuotient divide(Wide n, std::uint64_t d) noexcept {
    return dividePortable(n, d);
}

#endif

}  // namespace calc::detail
