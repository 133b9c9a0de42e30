#pragma once

// calc::Extended: the 80-bit extended binary floating-point type (64-bit significand with
// explicit integer bit, 15-bit exponent) in which every intermediate of the conversions and
// of the trip calculation is carried. Each operation rounds to nearest, ties to even.
//
//   Extended::fromUint64(7)                  -> 7, exact for every 64-bit integer
//   Extended::fromDouble(0.1)                -> the double 0.1, exact
//   Extended::fromBits({0xA000000000000000, 3}) -> 10
//   x.timesTenPlus(d)                        -> round(round(x * 10) + d)
//   x * y, x / y                             -> the rounded product and quotient
//   x.toDouble()                             -> nearest double; nullopt if beyond DBL_MAX
//   Extended::fromDouble(2.5).roundToWhole() -> 2 (ties to even)
//
// Where long double is the x87 format (x86 with GCC or Clang) each operation is one FPU
// instruction (extended_x87.h); elsewhere, or when POEZDKA_SOFT_EXTENDED is defined, the same
// bits are computed in software (extended_soft.h).
#include <cfloat>

#if defined(POEZDKA_SOFT_EXTENDED) || LDBL_MANT_DIG != 64 || LDBL_MAX_EXP != 16384
#include "extended_soft.h"
#else
#include "extended_x87.h"
#endif
