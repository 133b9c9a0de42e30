/*
 * Checks both directions between a double and the text of a field: FormatGeneral writes at most
 * four significant digits, TextToNumber reads a text or throws. Shared rows written with "," are
 * rewritten for each separator. Formatting is also held against oracleFormat, which derives the
 * text from snprintf, with nearAHalfAtTheFifthDigit leaving out random values on which the two
 * roundings may differ. Reading is probed at the edges of the double and the extended range. The
 * oracle needs "." from the C library, so the locale test puts the "C" locale back when it is
 * done.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "calc/exceptions.h"
#include "calc/number_text.h"
#include "number_text_cases.h"
#include "separators.h"

namespace {

using namespace rows;
using calc::ConversionStatus;
using calc::FormatGeneral;
using calc::TextToNumber;

// Compared as bits, -0.0 (8000000000000000) and 0.0 (0000000000000000) differ, while == calls them
// equal.
std::string hexBits(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016llX",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(d)));
    return buf;
}

TEST(FormatGeneral, TableWithEachSeparator) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const FormatRow& row : kFormatRows) {
            const std::string expected = withSeparator(row.text, sep);
            EXPECT_EQ(FormatGeneral(row.value, sep.separator), expected)
                << "value " << hexBits(row.value) << " (" << row.value << "), separator "
                << sep.name;
        }
    }
}

TEST(FormatGeneral, BufferFormMatchesAndFitsTheLimit) {
    const double values[] = {-1.2345e-100, -DBL_MAX, -0.00012345, -4.9406564584124654e-324};
    for (double v : values) {
        char buf[calc::kFormatGeneralMaxSize];
        // U+1F600 takes four bytes in UTF-8, the most a separator can, so the first value needs 2
        // + 4 + 3 + 5 = 14 bytes: "-1", the separator, "234" and "E-100".
        const std::size_t n = calc::formatGeneralTo(buf, v, U'\U0001F600');
        EXPECT_LE(n, calc::kFormatGeneralMaxSize);
        EXPECT_EQ(std::string(buf, n), FormatGeneral(v, U'\U0001F600')) << v;
    }
    EXPECT_EQ(FormatGeneral(-1.2345e-100, U'\U0001F600'), "-1\U0001F600234E-100");
}

// An independent oracle: glibc prints the exact decimal expansion of a double, from which the
// four rounded digits and the decimal exponent follow directly. The core rounds an 18-digit
// expansion instead, so rows whose exact digits lie within 1e-13 of a half at the fifth digit
// are left out.
std::string oracleFormat(double v) {
    if (v == 0) return "0";
    char exact[64];
    std::snprintf(exact, sizeof exact, "%.30e", std::fabs(v));  // d.ddd...e±x
    std::string digits;
    for (const char* p = exact; *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    // The printed exponent belongs to d.ddd; one more gives the count of digits before the
    // separator. 123.45 prints as 1.2345...e+02, so e10 is 3.
    int e10 = std::atoi(std::strchr(exact, 'e') + 1) + 1;
    int four = std::stoi(digits.substr(0, 4));
    if (digits[4] >= '5') ++four;
    // 9999.5 has the digits 99995: 9999 rounds up to 10000, so it becomes a 1 with e10 raised from
    // 4 to 5, and the text is "1E04". A plain 1 will do, since trailing zeros are stripped anyway.
    if (four == 10000) {
        four = 1;
        ++e10;
    }
    std::string d = std::to_string(four);
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    std::string out = v < 0 ? "-" : "";
    if (e10 >= 1 && e10 <= 4) {
        const auto whole = static_cast<std::size_t>(e10);
        if (d.size() <= whole) {
            out += d + std::string(whole - d.size(), '0');
        } else {
            out += d.substr(0, whole) + "," + d.substr(whole);
        }
    } else if (e10 <= 0 && e10 >= -3) {
        // 0.0001 prints with e-04, so e10 is -3 and three zeros follow the separator: "0,0001".
        // One power lower, 0.00001 has e10 = -4 and takes the exponent form.
        out += "0," + std::string(static_cast<std::size_t>(-e10), '0') + d;
    } else {
        out += d.substr(0, 1);
        if (d.size() > 1) out += "," + d.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%s%02d", e10 - 1 < 0 ? "-" : "", std::abs(e10 - 1));
        out += exp;
    }
    return out;
}

bool nearAHalfAtTheFifthDigit(double v) {
    char exact[64];
    std::snprintf(exact, sizeof exact, "%.30e", std::fabs(v));
    std::string digits;
    for (const char* p = exact; *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    // The fifth to the seventeenth digit. Exact halves are caught as well: 36.125 has the digits
    // 36125 and then zeros, so the random test skips such values and the table has to cover them.
    const std::string tail = digits.substr(4, 13);
    return tail == "4999999999999" || tail == "5000000000000";
}

TEST(FormatGeneral, AgreesWithTheExactExpansionOnRandomDoubles) {
    // snprintf writes the locale's decimal mark, and oracleFormat skips only "." when it collects
    // digits.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    std::mt19937_64 rng(20261222);
    int compared = 0;
    for (int i = 0; i < 200000; ++i) {
        double v = std::bit_cast<double>(rng());
        if (!std::isfinite(v) || nearAHalfAtTheFifthDigit(v)) continue;
        // Every other row a short decimal, the kind users type: its halves sit on the fifth digit.
        if (i % 2) v = static_cast<double>(rng() % 2000000) / 20000.0;
        // v may have been replaced by a multiple of 0.00005 below 100, so the check is made again;
        // 12.345 would be dropped here.
        if (nearAHalfAtTheFifthDigit(v)) continue;
        ++compared;
        ASSERT_EQ(FormatGeneral(v, U','), oracleFormat(v)) << "value " << hexBits(v);
    }
    EXPECT_GT(compared, 190000);
}

TEST(FormatGeneral, EveryPowerOfTwoGetsItsDecimalExponent) {
    for (int e = -1074; e <= 1023; ++e) {
        const double v = std::ldexp(1.0, e);
        // v itself is not filtered: 2^-6 is 0.015625, an exact half at the fifth digit, and both
        // sides must round it up to "0,01563".
        ASSERT_EQ(FormatGeneral(v, U','), oracleFormat(v)) << "2^" << e;
        const double below = std::nextafter(v, 0.0);
        if (below != 0 && !nearAHalfAtTheFifthDigit(below)) {
            ASSERT_EQ(FormatGeneral(below, U','), oracleFormat(below)) << "below 2^" << e;
        }
    }
}

TEST(TextToNumber, AcceptedTextsWithEachSeparator) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const AcceptedRow& row : kAccepted) {
            const std::string text = withSeparator(row.text, sep);
            double got = 0;
            ASSERT_NO_THROW(got = TextToNumber(text, sep.separator))
                << "«" << text << "», separator " << sep.name;
            // There is no tolerance: 3E-324 must give the smallest subnormal, 4.94E-324, and
            // 2E-324 must give zero, as half of that subnormal is 2.47E-324.
            EXPECT_EQ(hexBits(got), hexBits(row.value))
                << "«" << text << "», separator " << sep.name << ": expected " << row.value
                << ", got " << got;
        }
    }
}

TEST(TextToNumber, RejectedTextsWithEachSeparator) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const char* row : kRejected) {
            const std::string text = withSeparator(row, sep);
            // With U+066B in force this row is a lone separator, which reads as 0 just as ","
            // does.
            if (sep.separator == U'\u066B' && std::string_view(row) == "٫") continue;
            try {
                const double got = TextToNumber(text, sep.separator);
                ADD_FAILURE() << "«" << text << "», separator " << sep.name
                              << ": expected EConvertError, got " << got;
            } catch (const calc::EConvertError& e) {
                EXPECT_EQ(e.message(), "'" + text + "' is not a valid floating point value");
            }
        }
    }
}

TEST(TextToNumber, OtherSeparatorIsNotTaken) {
    EXPECT_THROW(TextToNumber("45.5", U','), calc::EConvertError);
    EXPECT_THROW(TextToNumber("45,5", U'.'), calc::EConvertError);
    EXPECT_THROW(TextToNumber("45,5", U'\u066B'), calc::EConvertError);
    EXPECT_THROW(TextToNumber("45.5", U'\u066B'), calc::EConvertError);
    // A lone first byte of the separator's UTF-8 form is not the separator.
    EXPECT_THROW(TextToNumber("45\xD9", U'\u066B'), calc::EConvertError);
}

TEST(TextToNumber, OverflowBeyondTheDoubleRange) {
    for (const SeparatorCase& sep : kSeparators) {
        for (const char* row : kOverflow) {
            const std::string text = withSeparator(row, sep);
            try {
                const double got = TextToNumber(text, sep.separator);
                ADD_FAILURE() << "«" << text << "»: expected EOverflow, got " << got;
            } catch (const calc::EOverflow& e) {
                EXPECT_EQ(e.message(), "Floating point overflow");
            }
        }
    }
}

TEST(TextToNumber, TheLargestDoubleAndItsRoundingEdge) {
    // DBL_MAX + half an ulp is 1.797693134862315807937...e308; just below it rounds down.
    EXPECT_EQ(TextToNumber("1.7976931348623158E308", U'.'), DBL_MAX);
    EXPECT_EQ(TextToNumber("1.797693134862315807E308", U'.'), DBL_MAX);
    // The 19 digits form an integer below 2^64, which is held exactly, so the last digit alone
    // moves the value across the edge.
    EXPECT_THROW(TextToNumber("1.797693134862315808E308", U'.'), calc::EOverflow);
}

TEST(TextToNumber, ExponentStopsAtFiveHundred) {
    // The exponent takes digits while it is below 500: "1E0500" reads 500 and overflows;
    // "1E4999" reads 4999, beyond the extended range; "1E10000" leaves its last "0".
    EXPECT_THROW(TextToNumber("1E4999", U','), calc::EConvertError);
    EXPECT_EQ(TextToNumber("1E-4999", U','), 0.0);
    // 4999 is no longer below 500, so the last 0 is not taken and stands as a stray character
    // after the number.
    EXPECT_THROW(TextToNumber("1E-49990", U','), calc::EConvertError);
    EXPECT_EQ(TextToNumber("1E-0499", U','), 0.0);
    EXPECT_EQ(TextToNumber("5E-0324", U','), 4.9406564584124654e-324);
}

TEST(TextToNumber, DigitsBeyondTheExtendedRangeAreNotANumber) {
    // The integer of all digits is formed first: 4932 zeros after a 1 still fit the extended
    // format (and overflow the double), 4933 do not, whatever the scale.
    const std::string fits = "1" + std::string(4932, '0');
    EXPECT_THROW(TextToNumber(fits, U','), calc::EOverflow);
    EXPECT_EQ(TextToNumber(fits + "E-4932", U','), 1.0);
    const std::string tooMany = "1" + std::string(4933, '0');
    EXPECT_THROW(TextToNumber(tooMany, U','), calc::EConvertError);
    // The scale would bring the value down to 1E-66, but the integer has already left the extended
    // range by then.
    EXPECT_THROW(TextToNumber(tooMany + "E-4999", U','), calc::EConvertError);
    EXPECT_THROW(TextToNumber("1," + std::string(4933, '0'), U','), calc::EConvertError);
    // Leading zeros add nothing to the integer, so a long run of them is harmless.
    EXPECT_EQ(TextToNumber("0," + std::string(6000, '0') + "1", U','), 0.0);
    EXPECT_EQ(TextToNumber(std::string(6000, '0') + "7", U','), 7.0);
}

TEST(TextToNumber, PowersAtTheZeroCutOff) {
    // From a power of -5120 on the value is zero without scaling; at -5119 it is scaled, which
    // shows with an integer of 4901 digits.
    const std::string n = "," + ("1" + std::string(4900, '0'));  // 10^4900 × 10^-4901
    // The power is the exponent less the fraction digits, of which n has 4901: -219 - 4901 = -5120
    // gives zero, while -218 gives -5119, where 10^4900 × 10^-5119 = 1E-219.
    EXPECT_EQ(TextToNumber(n + "E-219", U','), 0.0);
    const double justAbove = TextToNumber(n + "E-218", U',');
    EXPECT_EQ(FormatGeneral(justAbove, U','), "1E-219");
    EXPECT_EQ(TextToNumber("0," + std::string(5119, '0') + "1", U','), 0.0);
    // Leading zeros leave the power at -499, far from the cut-off; the zero comes from 1E-499
    // being too small for a double.
    EXPECT_EQ(TextToNumber(std::string(5000, '0') + "1E-499", U','), 0.0);
}

TEST(TextToNumber, NegativeZeroKeepsItsSign) {
    EXPECT_TRUE(std::signbit(TextToNumber("-0", U',')));
    EXPECT_EQ(FormatGeneral(TextToNumber("-0", U','), U','), "0");
}

TEST(TextToNumber, ConvertTextReportsWithoutThrowing) {
    EXPECT_EQ(calc::convertText("1E400", U',').status, ConversionStatus::overflow);
    EXPECT_EQ(calc::convertText("x", U',').status, ConversionStatus::notANumber);
    const calc::Conversion ok = calc::convertText("2,5", U',');
    EXPECT_EQ(ok.status, ConversionStatus::ok);
    EXPECT_EQ(ok.value, 2.5);
}

TEST(TextToNumber, InvalidSeparatorCodePointActsAsFullStop) {
    // A surrogate and a value past U+10FFFF have no UTF-8 form. They are written as numbers
    // because a character escape cannot name them.
    EXPECT_EQ(TextToNumber("1.5", char32_t{0xD800}), 1.5);
    EXPECT_EQ(TextToNumber("1.5", char32_t{0x110000}), 1.5);
    EXPECT_EQ(FormatGeneral(1.5, char32_t{0x110000}), "1.5");
}

// The window toolkit switches the C library to the user's locale; nothing here may follow it.
TEST(NumberText, IndependentOfTheCLocale) {
    const char* const locales[] = {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8"};
    const char* set = nullptr;
    for (const char* name : locales) {
        if ((set = std::setlocale(LC_ALL, name))) break;
    }
    if (!set)
        GTEST_SKIP() << "no locale with a comma separator is installed (scripts/setup makes one)";
    EXPECT_EQ(TextToNumber("45.5", U'.'), 45.5);
    EXPECT_EQ(TextToNumber("45,5", U','), 45.5);
    EXPECT_EQ(FormatGeneral(45.5, U'.'), "45.5");
    EXPECT_EQ(FormatGeneral(1e-5, U'.'), "1E-05");
    // The locale belongs to the whole process, and oracleFormat would misread a "," from snprintf.
    // The checks above are EXPECTs, so a failed comparison still gets here.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
