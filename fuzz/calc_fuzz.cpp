// libFuzzer target over the core: one input is a press (three field texts, the return-trip flag,
// the separator), and each text also goes through FormatGeneral(TextToNumber(...)).
//
// Input layout: byte 0 holds the flag (bit 0) and the separator (bits 1-2: ",", ".", U+066B, or
// the code point in the next three bytes, any value); the rest is the distance, price and
// consumption texts, split at the first two "\n" (the consumption keeps any further ones).
//
// A failure is a crash, a sanitizer report, an exception other than EConvertError from
// TextToNumber or EOverflow, or a broken invariant (abort with the reason on stderr).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "calc/exceptions.h"
#include "calc/number_text.h"
#include "calc/trip.h"
#include "fuzz_input.h"

namespace {

using fuzz::check;

// What FormatGeneral may write: digits, "-", "E" and the separator.
bool isGeneralForm(std::string_view s, std::string_view sep) {
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if ((c >= '0' && c <= '9') || c == '-' || c == 'E') {
            ++i;
        } else if (s.substr(i).starts_with(sep)) {
            i += sep.size();
        } else {
            return false;
        }
    }
    return !s.empty();
}

// A separator that is a digit, a sign, an exponent letter or a blank makes a general form that
// reads back as another number; such presses are only checked for crashes and exceptions.
bool isPlainSeparator(char32_t c) {
    return !((c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U'E' || c == U'e' ||
             c == U' ');
}

// One text: TextToNumber and convertText agree, and the general form of the number is short,
// reads back as a number within 4-digit rounding, and is its own general form.
void checkConversion(std::string_view text, char32_t separator, std::string_view sep, bool plain) {
    const calc::Conversion c = calc::convertText(text, separator);
    double value = 0;
    try {
        value = calc::TextToNumber(text, separator);
        check(c.status == calc::ConversionStatus::ok && (c.value == value), "convertText differs",
              text);
    } catch (const calc::EConvertError& e) {
        check(c.status == calc::ConversionStatus::notANumber, "convertText differs", text);
        check(e.message() == "'" + std::string(text) + "' is not a valid floating point value",
              "EConvertError message", text);
        return;
    } catch (const calc::EOverflow& e) {
        check(c.status == calc::ConversionStatus::overflow, "convertText differs", text);
        check(e.message() == "Floating point overflow", "EOverflow message", text);
        return;
    }

    const std::string general = calc::FormatGeneral(value, separator);
    check(general.size() <= calc::kFormatGeneralMaxSize, "FormatGeneral too long", general);
    check(isGeneralForm(general, sep), "FormatGeneral wrote another character", general);
    char buffer[calc::kFormatGeneralMaxSize];
    const std::size_t n = calc::formatGeneralTo(buffer, value, separator);
    check(std::string_view(buffer, n) == general, "formatGeneralTo differs", general);

    if (!plain) return;
    const calc::Conversion back = calc::convertText(general, separator);
    const double magnitude = value < 0 ? -value : value;
    if (back.status == calc::ConversionStatus::overflow) {
        // Only the largest doubles round up to "1,798E308".
        check(magnitude > 1.797e308, "general form overflows", general);
        return;
    }
    check(back.status == calc::ConversionStatus::ok, "general form is not a number", general);
    const double difference = back.value > value ? back.value - value : value - back.value;
    // Four digits rounded half away: within half a unit of the fourth digit, plus one unit of the
    // smallest subnormal for values that have fewer bits than that.
    check(difference <= magnitude * 5.0001e-4 + 5e-324, "general form is far off", general);
    check(calc::FormatGeneral(back.value, separator) == general, "general form not stable",
          general);
}

void checkTrip(const calc::TripInput& in, std::string_view sep, bool plain) {
    // What the conversions alone decide: the first text that is not a number rejects, an
    // overflowing text before it ends the press with EOverflow.
    enum { sentences, rejection, overflow } expected = sentences;
    for (const std::string_view text : {in.distance, in.price, in.consumption}) {
        const calc::ConversionStatus s = calc::convertText(text, in.separator).status;
        if (s == calc::ConversionStatus::notANumber) {
            expected = rejection;
            break;
        }
        if (s == calc::ConversionStatus::overflow) {
            expected = overflow;
            break;
        }
    }

    calc::TripOutcome outcome;
    try {
        outcome = calc::calculateTrip(in);
    } catch (const calc::EOverflow&) {
        // The amounts themselves may overflow too.
        check(expected != rejection, "EOverflow instead of a rejection", in.distance);
        return;
    }
    check(expected != overflow, "an overflowing text yielded", in.distance);
    if (const auto* r = std::get_if<calc::TripRejection>(&outcome)) {
        check(expected == rejection, "rejected a press of numbers", in.distance);
        const calc::Control focus = in.distance.empty() ? calc::Control::Edit1
                                    : in.price.empty()  ? calc::Control::Edit2
                                                        : calc::Control::Edit3;
        check(r->focus == focus, "focus after rejection", in.distance);
        return;
    }
    check(expected == sentences, "sentences for a text that is not a number", in.distance);
    const auto& s = std::get<calc::TripSentences>(outcome);
    const std::string costHead =
        std::string("Поездка в город ") + (in.returnTrip ? " и обратно " : "") + "обойдется в ";
    const std::string_view fuelHead = "расход топлива составит  ";
    const std::string_view costUnit = " руб.";
    const std::string_view fuelUnit = " л.";
    const std::string_view cost(s.cost);
    const std::string_view fuel(s.fuel);
    check(cost.starts_with(costHead) && cost.ends_with(costUnit) &&
              cost.size() > costHead.size() + costUnit.size(),
          "cost sentence", cost);
    check(fuel.starts_with(fuelHead) && fuel.ends_with(fuelUnit) &&
              fuel.size() > fuelHead.size() + fuelUnit.size(),
          "fuel sentence", fuel);
    for (const std::string_view number :
         {cost.substr(costHead.size(), cost.size() - costHead.size() - costUnit.size()),
          fuel.substr(fuelHead.size(), fuel.size() - fuelHead.size() - fuelUnit.size())}) {
        check(number.size() <= calc::kFormatGeneralMaxSize && isGeneralForm(number, sep),
              "amount in a sentence", number);
        check(!plain || calc::convertText(number, in.separator).status !=
                            calc::ConversionStatus::notANumber,
              "amount in a sentence is not a number", number);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t head = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    char32_t separator = 0;
    if (!fuzz::takeSeparator((head >> 1) & 3, rest, separator)) return 0;
    const auto texts = fuzz::splitLines<3>(rest);

    const std::string sep = fuzz::utf8(separator);
    const bool plain = isPlainSeparator(separator);
    for (const std::string_view text : texts) checkConversion(text, separator, sep, plain);
    checkTrip({texts[0], texts[1], texts[2], (head & 1) != 0, separator}, sep, plain);
    return 0;
}
