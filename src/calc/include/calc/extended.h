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
#include "calc/extended_x87.h"
