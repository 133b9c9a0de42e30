// The forms of the conversions and of the trip calculation that raise the failures as
// exceptions and return allocated strings, built on the allocation-free forms. A build without
// C++ exceptions (the WebAssembly page) leaves this file out and uses those forms directly.
#include <string>

#include "calc/exceptions.h"
#include "calc/number_text.h"
#include "calc/trip.h"

namespace calc {

double TextToNumber(std::string_view text, char32_t separator) {
    const Conversion c = convertText(text, separator);
    switch (c.status) {
        case ConversionStatus::ok:
            return c.value;
        case ConversionStatus::overflow:
            throw EOverflow();
        case ConversionStatus::notANumber:
            break;
    }
    throw EConvertError(text);
}

std::string FormatGeneral(double value, char32_t separator) {
    char buffer[kFormatGeneralMaxSize];
    return std::string(buffer, formatGeneralTo(buffer, value, separator));
}

TripOutcome calculateTrip(const TripInput& in) {
    const TripAmountsOutcome outcome = computeTrip(in);
    if (const auto* rejection = std::get_if<TripRejection>(&outcome)) return *rejection;
    if (std::holds_alternative<TripOverflow>(outcome)) throw EOverflow();
    const TripAmounts& amounts = std::get<TripAmounts>(outcome);
    char cost[kTripSentenceMaxSize];
    char fuel[kTripSentenceMaxSize];
    const std::size_t costSize = costSentenceTo(cost, amounts.cost, in.returnTrip, in.separator);
    const std::size_t fuelSize = fuelSentenceTo(fuel, amounts.fuel, in.separator);
    return TripSentences{std::string(cost, costSize), std::string(fuel, fuelSize)};
}

}  // namespace calc
