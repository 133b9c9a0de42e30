#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calc {

// Texts are UTF-8; the decimal separator is one Unicode character (a code point that is not
// a valid Unicode scalar value is taken as '.'). Nothing here reads the C locale.

// The double that a field text denotes: blanks (U+0020 only), an optional sign, digits with at
// most one decimal separator (at least one digit or the separator), an optional exponent
// ("E" or "e", a sign, up to the digit at which it reaches 500), blanks. Carried in extended
// precision as the integer of all digits scaled by a power of ten, then rounded to a double.
//   TextToNumber("45,5", U',')     -> 45.5
//   TextToNumber(" 12 ", U',')     -> 12
//   TextToNumber(",", U',')        -> 0
//   TextToNumber("1E", U',')       -> 1
//   TextToNumber("1E-400", U',')   -> 0 (underflow is silent)
//   TextToNumber("45.5", U',')     -> throws EConvertError ("." is not the separator)
//   TextToNumber("1 000", U',')    -> throws EConvertError
//   TextToNumber("1E10000", U',')  -> throws EConvertError (the exponent stops at "1000")
//   TextToNumber("1E4933", U',')   -> throws EConvertError (beyond the extended range)
//   TextToNumber("1E400", U',')    -> throws EOverflow (beyond the double range)
double TextToNumber(std::string_view text, char32_t separator);

// The outcome of a conversion without exceptions; TextToNumber throws for the last two.
enum class ConversionStatus { ok, notANumber, overflow };
struct Conversion {
    ConversionStatus status;
    double value;  // meaningful when status is ok
};
// The same conversion as TextToNumber, reporting instead of throwing; allocates nothing.
Conversion convertText(std::string_view text, char32_t separator) noexcept;

// The general form of a finite double with 4 significant digits: the 18-digit expansion
// rounded half away from zero at the 5th digit, trailing zeros dropped, fixed form for
// magnitudes from 0.0001 to 9999 and exponent form (at least two exponent digits) otherwise.
//   FormatGeneral(0.0, U',')       -> "0"
//   FormatGeneral(2.5, U',')       -> "2,5"
//   FormatGeneral(45.555, U',')    -> "45,55" (the double is 45.55499999...)
//   FormatGeneral(36.125, U',')    -> "36,13"
//   FormatGeneral(9999.5, U',')    -> "1E04"
//   FormatGeneral(12345, U',')     -> "1,235E04"
//   FormatGeneral(0.00012345, U',')-> "0,0001234"
//   FormatGeneral(0.00001, U',')   -> "1E-05"
//   FormatGeneral(-3.14159, U'.')  -> "-3.142"
//   FormatGeneral(DBL_MAX, U',')   -> "1,798E308"
std::string FormatGeneral(double value, char32_t separator);

// The longest text FormatGeneral writes, in bytes ("-1,234E-100" with a 4-byte separator).
inline constexpr std::size_t kFormatGeneralMaxSize = 16;
// FormatGeneral into out[0 .. kFormatGeneralMaxSize); returns the length. Allocates nothing.
std::size_t formatGeneralTo(char* out, double value, char32_t separator) noexcept;

}  // namespace calc
