#pragma once

#include <cstdint>

namespace calc {

// The fields of a finite, normal extended value: significand × 2^(exponent − 63), the
// significand's top bit (the explicit integer bit) set.
// {0xA000000000000000, 3} is 10; {0x8000000000000000, -1} is 0.5.
struct ExtendedBits {
    std::uint64_t significand;
    int exponent;
};

}  // namespace calc
