/*
 * Works out the cost and fuel of a trip from three texts and puts the amounts into Russian
 * sentences. computeTrip() converts the texts, stops at the first that fails, and otherwise
 * calculates in the extended format and stores the amounts as doubles. The sentence functions then
 * write such an amount into the caller's buffer and return the length, with no terminating zero.
 */
#include "calc/trip.h"

#include "calc/number_text.h"
#include "extended.h"

namespace calc {

namespace {

constexpr std::string_view kCostHead = "Поездка в город ";
constexpr std::string_view kReturnInsert = " и обратно ";
constexpr std::string_view kCostVerb = "обойдется в ";
constexpr std::string_view kCostUnit = " руб.";
constexpr std::string_view kFuelHead = "расход топлива составит  ";
constexpr std::string_view kFuelUnit = " л.";

// Rounds to the stored double; false when it is beyond the range of a double.
bool store(Extended value, double& out) noexcept {
    const auto d = value.toDouble();
    if (!d) return false;
    out = *d;
    return true;
}

// Goes by which text is empty, not by which one failed to convert; Edit3 is the answer when
// neither distance nor price is empty.
Control focusAfterRejection(const TripInput& in) noexcept {
    if (in.distance.empty()) return Control::Edit1;
    if (in.price.empty()) return Control::Edit2;
    return Control::Edit3;
}

std::size_t append(char* out, std::size_t at, std::string_view text) noexcept {
    text.copy(out + at, text.size());
    return at + text.size();
}

// head, insert and verb, then the general form of amount, then unit.
std::size_t sentenceTo(char* out, std::string_view head, std::string_view insert,
                       std::string_view verb, double amount, std::string_view unit,
                       char32_t separator) noexcept {
    std::size_t n = append(out, 0, head);
    n = append(out, n, insert);
    n = append(out, n, verb);
    // formatGeneralTo() returns a length, while append() returns the new end, hence the += here.
    n += formatGeneralTo(out + n, amount, separator);
    return append(out, n, unit);
}

// append() checks no bounds, so these sums, taken for the longest form of each sentence, are what
// keeps the writes inside the buffer.
static_assert(kCostHead.size() + kReturnInsert.size() + kCostVerb.size() + kFormatGeneralMaxSize +
                      kCostUnit.size() <=
                  kTripSentenceMaxSize,
              "cost sentence buffer");
static_assert(kFuelHead.size() + kFormatGeneralMaxSize + kFuelUnit.size() <= kTripSentenceMaxSize,
              "fuel sentence buffer");

}  // namespace

TripAmountsOutcome computeTrip(const TripInput& in) noexcept {
    const std::string_view texts[] = {in.distance, in.price, in.consumption};
    Extended values[3];
    for (int k = 0; k < 3; ++k) {
        const Conversion converted = convertText(texts[k], in.separator);
        if (converted.status == ConversionStatus::notANumber) {
            return TripRejection{focusAfterRejection(in)};
        }
        if (converted.status == ConversionStatus::overflow) return TripOverflow{};
        values[k] = Extended::fromDouble(converted.value);
    }
    const auto [d, p, c] = values;
    const Extended hundred = Extended::fromUint64(100);
    TripAmounts amounts{};
    // Distance 200, consumption 8 and price 50 give 200 / 100 × 8 × 50 = 800, and 16 for the fuel.
    // Steps are rounded, so another order of factors could change the last bits.
    if (!store(d / hundred * c * p, amounts.cost)) return TripOverflow{};
    if (!store(d / hundred * c, amounts.fuel)) return TripOverflow{};
    if (in.returnTrip) {
        const Extended two = Extended::fromUint64(2);
        // Doubles the amount already rounded to a double, so a return trip is exactly twice the
        // one-way figure; the result can still pass the range of a double.
        if (!store(Extended::fromDouble(amounts.cost) * two, amounts.cost)) return TripOverflow{};
        if (!store(Extended::fromDouble(amounts.fuel) * two, amounts.fuel)) return TripOverflow{};
    }
    return amounts;
}

std::size_t costSentenceTo(char* out, double cost, bool returnTrip, char32_t separator) noexcept {
    const std::string_view insert = returnTrip ? kReturnInsert : std::string_view{};
    return sentenceTo(out, kCostHead, insert, kCostVerb, cost, kCostUnit, separator);
}

std::size_t fuelSentenceTo(char* out, double fuel, char32_t separator) noexcept {
    return sentenceTo(out, kFuelHead, {}, {}, fuel, kFuelUnit, separator);
}

}  // namespace calc
