#pragma once

// The rows of the conversion tables, shared by the core's tests and the web edition's checks
// of the same rows through its WebAssembly interface.

#include <cfloat>

namespace rows {

struct FormatRow {
    double value;
    const char* text;  // with "," as separator
};

inline const FormatRow kFormatRows[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {2.5, "2,5"},
    {123.45, "123,5"},
    {45.555, "45,55"},
    {0.11505, "0,1151"},
    {0.0066035, "0,006604"},
    {36.125, "36,13"},
    {1234.5, "1235"},
    {9999.4, "9999"},
    {9999.5, "1E04"},
    {12345, "1,235E04"},
    {75000, "7,5E04"},
    {0.001, "0,001"},
    {0.00012345, "0,0001234"},
    {0.00001, "1E-05"},
    {-3.14159, "-3,142"},
    {1e300, "1E300"},
    {DBL_MAX, "1,798E308"},
    // Boundaries of the fixed form and of the rounding carry.
    {0.0001, "0,0001"},
    {0.000099996, "0,0001"},
    {0.000099995, "9,999E-05"},  // stored as 9.99949999...E-05
    {9999, "9999"},
    {10000, "1E04"},
    {1, "1"},
    {10, "10"},
    {100, "100"},
    {1500, "1500"},
    {99.995, "100"},
    {-9999.5, "-1E04"},
    {0.5, "0,5"},
    {1e-10, "1E-10"},
    {1e100, "1E100"},
    {1.5e-100, "1,5E-100"},
    {123456789, "1,235E08"},
    // Subnormals and the smallest normal.
    {4.9406564584124654e-324, "4,941E-324"},
    {2.2250738585072014e-308, "2,225E-308"},
    {-1e-320, "-1E-320"},  // stored as -9.99988...E-321
};

struct AcceptedRow {
    const char* text;  // with "," as separator
    double value;
};

inline const AcceptedRow kAccepted[] = {
    {"120", 120},
    {"45,5", 45.5},
    {",", 0},
    {"-,", -0.0},
    {",5", 0.5},
    {"5,", 5},
    {"0012", 12},
    {"1e3", 1000},
    {"1E+3", 1000},
    {"1E-3", 0.001},
    {"1E", 1},
    {"1E+", 1},
    {"1E-", 1},
    {"1,5E2", 150},
    {" 12 ", 12},
    {"+48,9", 48.9},
    {"   -7", -7},
    {"0,1", 0.1},
    {"1E-400", 0},
    {"-1E-400", -0.0},
    {"1E300", 1e300},
    {"1E308", 1e308},
    {"1,7976931348623157E308", DBL_MAX},
    {"4,9406564584124654E-324", 4.9406564584124654e-324},
    {"3E-324", 4.9406564584124654e-324},
    {"2E-324", 0},
    {"2,2250738585072014E-308", 2.2250738585072014e-308},
    {"123456789012345678901234567890", 1.2345678901234568e29},
    {"18446744073709551615", 18446744073709551615.0},
    {"18446744073709551616", 18446744073709551616.0},
    {"0,000000000000000000000000000001", 1e-30},
    {", ", 0},
    {"1,5e", 1.5},
    {"1,5E- ", 1.5},
};

inline const char* const kRejected[] = {
    // Nothing but blanks or a sign.
    "", " ", "   ", "+", "-", "- 1", "+-1",
    // No digits before the exponent; blanks or separators inside the number.
    "E5", "e5", "1 000", "1,2,3", "1e 5", ",,", "1..", "٫",
    // Characters that are not blanks (tab, no-break space) or not part of a number.
    "12а", "\t1", "1\t", "\u00A01", "1\xC2\xA0", "1e5x", "0x10", "inf", "nan", "abc",
    // Broken exponents.
    "1E+-5", "1EE5", "1,5e+-",
    // Beyond the extended range.
    "1E10000", "1E4933", "1E5000", "1E4999"};

inline const char* const kOverflow[] = {
    "1E400",
    "1E1000",
    "-1E400",
    "1E309",
    "1,7976931348623159E308",
    "1E0500",
    "1E499",
    "99999999999999999999E300",
};

}  // namespace rows
