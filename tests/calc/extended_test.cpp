#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "extended.h"
#include "powers_of_ten.h"

namespace {

using calc::Extended;
using calc::ExtendedBits;

// The reference: glibc's strtold rounds decimal texts correctly to the x87 format, so it gives
// the extended value nearest to each power of ten independently of the generator.
ExtendedBits nearestByStrtold(int k) {
    std::setlocale(LC_NUMERIC, "C");
    const std::string text = "1e" + std::to_string(k);
    const long double v = std::strtold(text.c_str(), nullptr);
    int e = 0;
    const long double m = std::frexp(v, &e);  // v = m * 2^e, 0.5 <= m < 1
    return {static_cast<std::uint64_t>(std::ldexp(m, 64)), e - 1};
}

void expectTable(const auto& table, int step, const char* name) {
    for (std::size_t j = 0; j < table.size(); ++j) {
        const int k = static_cast<int>(j) * step;
        const ExtendedBits want = nearestByStrtold(k);
        EXPECT_EQ(table[j].significand, want.significand) << name << " 1e" << k;
        EXPECT_EQ(table[j].exponent, want.exponent) << name << " 1e" << k;
        const Extended x = Extended::fromBits(table[j]);
        EXPECT_EQ(x.significand(), want.significand) << name << " 1e" << k;
        EXPECT_EQ(static_cast<int>(x.biasedExponent()) - 16383, want.exponent);
    }
}

TEST(PowersOfTen, EachEntryIsTheNearestExtendedValue) {
    if (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "strtold is the reference only where long double is the x87 format";
    }
    expectTable(calc::detail::kSmallPowersOfTen, 1, "small");
    expectTable(calc::detail::kMediumPowersOfTen, 32, "medium");
    expectTable(calc::detail::kLargePowersOfTen, 512, "large");
}

TEST(PowersOfTen, KnownBitPatterns) {
    // 10^27 is the last exact power (5^27 < 2^64); the others are rounded.
    EXPECT_EQ(calc::detail::kSmallPowersOfTen[1].significand, 0xA000000000000000u);
    EXPECT_EQ(calc::detail::kSmallPowersOfTen[27].significand, 0xCECB8F27F4200F3Au);
    EXPECT_EQ(calc::detail::kSmallPowersOfTen[28].significand, 0x813F3978F8940984u);
    EXPECT_EQ(calc::detail::kMediumPowersOfTen[10].significand, 0x81842F29F2CCE376u);  // 1e320
    EXPECT_EQ(calc::detail::kLargePowersOfTen[8].significand, 0xC46052028A20979Bu);    // 1e4096
    EXPECT_EQ(calc::detail::kLargePowersOfTen[8].exponent, 13606);
}

TEST(Extended, DigitStepRoundsTwice) {
    // 10 x = 2^65 + 18 is a tie at a spacing of 4 and rounds to 2^65 + 16; adding 1 then
    // stays there, where one rounding of 10 x + 1 would give 2^65 + 20.
    const Extended x = Extended::fromUint64(3689348814741910325u);
    EXPECT_EQ(x.timesTenPlus(1), Extended::fromBits({0x8000000000000004u, 65}));
    EXPECT_EQ(x.timesTenPlus(3), Extended::fromBits({0x8000000000000005u, 65}));
    // 2^64 - 1 is exact; times ten plus nine it rounds to 10 * 2^64.
    EXPECT_EQ(Extended::fromUint64(UINT64_MAX).timesTenPlus(9),
              Extended::fromBits({0xA000000000000000u, 67}));
    EXPECT_EQ(Extended().timesTenPlus(7), Extended::fromUint64(7));
}

TEST(Extended, RoundToWholeTiesToEven) {
    const struct {
        double in, out;
    } rows[] = {{0.5, 0},
                {1.5, 2},
                {2.5, 2},
                {-2.5, -2},
                {3.49, 3},
                {1e18 + 0.0, 1e18},
                {4503599627370495.5, 4503599627370496.0},
                {0.0, 0.0},
                {1e300, 1e300}};
    for (const auto& r : rows) {
        EXPECT_EQ(Extended::fromDouble(r.in).roundToWhole(), Extended::fromDouble(r.out)) << r.in;
    }
    // Halves between 2^62 and 2^63 need the extended significand: 2^62 + 0.5 is exact there.
    const Extended half = Extended::fromBits({0x8000000000000001u, 62});  // 2^62 + 0.5
    EXPECT_EQ(half.roundToWhole(), Extended::fromUint64(std::uint64_t{1} << 62));
    const Extended threeHalves = Extended::fromBits({0xC000000000000000u, 0});  // 1.5
    EXPECT_EQ(threeHalves.roundToWhole().toUint64(), 2u);
}

TEST(Extended, ToDoubleRoundsOnceAndReportsOverflow) {
    EXPECT_EQ(Extended::fromDouble(DBL_MAX).toDouble(), DBL_MAX);
    EXPECT_FALSE((Extended::fromDouble(DBL_MAX) * Extended::fromUint64(2)).toDouble());
    EXPECT_FALSE((Extended::fromDouble(-DBL_MAX) * Extended::fromUint64(2)).toDouble());
    // Just below DBL_MAX + half an ulp rounds down to DBL_MAX.
    const Extended belowEdge = Extended::fromBits({0xFFFFFFFFFFFFFBFFu, 1023});
    EXPECT_EQ(belowEdge.toDouble(), DBL_MAX);
    const Extended atEdge = Extended::fromBits({0xFFFFFFFFFFFFFC00u, 1023});
    EXPECT_FALSE(atEdge.toDouble());
    // A value between the two smallest subnormals rounds to the nearer one, ties to even.
    const double tiny = 4.9406564584124654e-324;
    const Extended threeHalvesTiny =
        Extended::fromDouble(tiny) * Extended::fromBits({0xC000000000000000u, 0});
    EXPECT_EQ(threeHalvesTiny.toDouble(), 2 * tiny);
    const Extended halfTiny = Extended::fromDouble(tiny) / Extended::fromUint64(2);
    EXPECT_EQ(halfTiny.toDouble(), 0.0);
}

TEST(Extended, RangeEnds) {
    const Extended largest = Extended::fromBits({0xFFFFFFFFFFFFFFFFu, 16383});
    EXPECT_FALSE(largest.isInfinite());
    EXPECT_TRUE((largest * Extended::fromUint64(2)).isInfinite());
    EXPECT_TRUE((-(largest * Extended::fromUint64(2))).isInfinite());
    EXPECT_EQ(largest.biasedExponent(), 0x7FFEu);
    EXPECT_TRUE((-largest).signBit());
}

}  // namespace
