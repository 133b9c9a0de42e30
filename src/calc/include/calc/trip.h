#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "calc/control.h"

namespace calc {

// The two sentences of an accepted press: cost (for Label4) and fuel (for Label5).
struct TripSentences {
    std::string cost;
    std::string fuel;
    friend bool operator==(const TripSentences&, const TripSentences&) = default;
};

// A text that is not a number; focus names the field to put the cursor in afterwards:
// Edit1 when the distance text is empty, else Edit2 when the price text is empty, else Edit3.
struct TripRejection {
    Control focus;
    friend bool operator==(const TripRejection&, const TripRejection&) = default;
};

using TripOutcome = std::variant<TripSentences, TripRejection>;

struct TripInput {
    std::string_view distance;     // km
    std::string_view price;        // roubles per litre
    std::string_view consumption;  // litres per 100 km
    bool returnTrip;               // "туда и обратно": both amounts doubled
    char32_t separator;
};

// The two stored doubles of an accepted press, after the doubling for a return trip.
struct TripAmounts {
    double cost;  // roubles
    double fuel;  // litres
    friend bool operator==(const TripAmounts&, const TripAmounts&) = default;
};

// A text, a result or a doubling beyond the range of a double (calculateTrip throws EOverflow).
struct TripOverflow {
    friend bool operator==(const TripOverflow&, const TripOverflow&) = default;
};

using TripAmountsOutcome = std::variant<TripAmounts, TripRejection, TripOverflow>;

// The arithmetic of calculateTrip without the sentences and without exceptions; allocates
// nothing. The doubles are exactly those that the sentences are formatted from.
//   {"120", "45,5", "8", false, U','}    -> TripAmounts{436.8, 9.6}
//   {"60", "13,86", "12,5", false, U','} -> TripAmounts{103.95000000000000284..., 7.5}
//                                           (d / 100 * c * p; d * c * p / 100 would give
//                                           103.9499...)
//   {"", "45", "8", true, U','}          -> TripRejection{Control::Edit1}
//   {"1E300", "1", "1E10", true, U','}   -> TripOverflow{} (the doubling)
TripAmountsOutcome computeTrip(const TripInput& input) noexcept;

// The longest cost sentence and fuel sentence, in bytes (a return trip, the longest number).
inline constexpr std::size_t kTripSentenceMaxSize = 128;
// The cost sentence of amount into out[0 .. kTripSentenceMaxSize); returns its length.
//   costSentenceTo(out, 436.8, false, U',') -> "Поездка в город обойдется в 436,8 руб."
//   costSentenceTo(out, 873.6, true, U',')  -> "Поездка в город  и обратно обойдется в 873,6 руб."
std::size_t costSentenceTo(char* out, double cost, bool returnTrip, char32_t separator) noexcept;
// The fuel sentence of amount into out[0 .. kTripSentenceMaxSize); returns its length.
//   fuelSentenceTo(out, 19.2, U',') -> "расход топлива составит  19,2 л."
std::size_t fuelSentenceTo(char* out, double fuel, char32_t separator) noexcept;

// Converts distance, price and consumption in that order (the first text that is not a number
// ends it with a rejection; the rest are not read), then
// cost = distance / 100 * consumption * price and fuel = distance / 100 * consumption, each in
// extended precision and rounded once to a double, doubled for a return trip.
// Throws EOverflow (and yields nothing) when a text, a result or a doubling exceeds a double.
//   {"120", "45,5", "8", false, U','} -> {"Поездка в город обойдется в 436,8 руб.",
//                                         "расход топлива составит  9,6 л."}
//   {"120", "45,5", "8", true, U','}  -> {"Поездка в город  и обратно обойдется в 873,6 руб.",
//                                         "расход топлива составит  19,2 л."}
//   {"", "45", "8", true, U','}       -> TripRejection{Control::Edit1}
//   {"12а", "45", "8", true, U','}    -> TripRejection{Control::Edit3}
//   {"1E400", "", "", true, U','}     -> throws EOverflow
TripOutcome calculateTrip(const TripInput& input);

}  // namespace calc
