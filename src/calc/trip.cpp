#include "calc/trip.h"

#include "calc/exceptions.h"
#include "calc/extended.h"
#include "calc/number_text.h"

namespace calc {

namespace {

constexpr std::string_view kCostHead = "Поездка в город ";
constexpr std::string_view kReturnInsert = " и обратно ";
constexpr std::string_view kCostVerb = "обойдется в ";
constexpr std::string_view kCostUnit = " руб.";
constexpr std::string_view kFuelHead = "расход топлива составит  ";
constexpr std::string_view kFuelUnit = " л.";

double store(Extended value) {
    const auto d = value.toDouble();
    if (!d) throw EOverflow();
    return *d;
}

Control focusAfterRejection(const TripInput& in) noexcept {
    if (in.distance.empty()) return Control::Edit1;
    if (in.price.empty()) return Control::Edit2;
    return Control::Edit3;
}

// head, then the general form of amount, then unit, in one allocation.
std::string sentence(std::string_view head, std::string_view insert, std::string_view verb,
                     double amount, std::string_view unit, char32_t separator) {
    char number[kFormatGeneralMaxSize];
    const std::size_t numberSize = formatGeneralTo(number, amount, separator);
    std::string s;
    s.reserve(head.size() + insert.size() + verb.size() + numberSize + unit.size());
    s += head;
    s += insert;
    s += verb;
    s.append(number, numberSize);
    s += unit;
    return s;
}

}  // namespace

TripOutcome calculateTrip(const TripInput& in) {
    const std::string_view texts[] = {in.distance, in.price, in.consumption};
    Extended values[3];
    for (int k = 0; k < 3; ++k) {
        const Conversion converted = convertText(texts[k], in.separator);
        if (converted.status == ConversionStatus::notANumber) {
            return TripRejection{focusAfterRejection(in)};
        }
        if (converted.status == ConversionStatus::overflow) throw EOverflow();
        values[k] = Extended::fromDouble(converted.value);
    }
    const auto [d, p, c] = values;
    const Extended hundred = Extended::fromUint64(100);
    double cost = store(d / hundred * c * p);
    double fuel = store(d / hundred * c);
    if (in.returnTrip) {
        const Extended two = Extended::fromUint64(2);
        cost = store(Extended::fromDouble(cost) * two);
        fuel = store(Extended::fromDouble(fuel) * two);
    }

    const std::string_view insert = in.returnTrip ? kReturnInsert : std::string_view{};
    return TripSentences{sentence(kCostHead, insert, kCostVerb, cost, kCostUnit, in.separator),
                         sentence(kFuelHead, {}, {}, fuel, kFuelUnit, in.separator)};
}

}  // namespace calc
