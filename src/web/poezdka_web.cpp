/*
 * Bridges plain C calls to the calc core: each deciding or calculating function cuts its texts out
 * of one shared buffer by their sizes, passes them to the core and puts the answer in a static
 * record whose address it returns. The buffer must be obtained and filled first, with the texts
 * lying end to end in parameter order, except that a typed text goes last. The static assertions
 * tie the enum codes, array sizes and field offsets to what the core and the page expect. Buffer
 * and records are shared without locks, so calls must not overlap.
 */
#include "poezdka_web.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <variant>

#include "calc/control.h"
#include "calc/exceptions.h"
#include "calc/keystroke.h"
#include "calc/number_text.h"
#include "calc/trip.h"

namespace {

// controlCode casts the core's value unchanged, so a differing number would send the focus to
// another control; here it stops the build.
static_assert(static_cast<int>(calc::Control::none) == POEZDKA_NONE &&
                  static_cast<int>(calc::Control::Edit1) == POEZDKA_EDIT1 &&
                  static_cast<int>(calc::Control::Edit2) == POEZDKA_EDIT2 &&
                  static_cast<int>(calc::Control::Edit3) == POEZDKA_EDIT3 &&
                  static_cast<int>(calc::Control::Button1) == POEZDKA_BUTTON1,
              "the C interface names the controls as the core does");
static_assert(POEZDKA_SENTENCE_MAX_SIZE >= calc::kTripSentenceMaxSize);
static_assert(POEZDKA_FORMAT_MAX_SIZE >= calc::kFormatGeneralMaxSize);

// The page reads the results at these byte offsets, each field 4 bytes wide (web/page/core.js).
static_assert(offsetof(PoezdkaKeyDecision, key) == 0 && sizeof(PoezdkaKeyDecision::key) == 4);
static_assert(offsetof(PoezdkaKeyDecision, focus) == 4 && sizeof(PoezdkaKeyDecision::focus) == 4);
static_assert(offsetof(PoezdkaTyped, focus) == 0 && sizeof(PoezdkaTyped::focus) == 4);
static_assert(offsetof(PoezdkaTyped, size) == 4 && sizeof(PoezdkaTyped::size) == 4);
// The pointer's size is left unchecked: it is 4 bytes in wasm32 and 8 in a 64-bit build, but
// starts at 8 in both.
static_assert(offsetof(PoezdkaTyped, characters) == 8);
static_assert(offsetof(PoezdkaTrip, outcome) == 0 && sizeof(PoezdkaTrip::outcome) == 4);
static_assert(offsetof(PoezdkaTrip, focus) == 4 && sizeof(PoezdkaTrip::focus) == 4);
static_assert(offsetof(PoezdkaTrip, costSize) == 8 && sizeof(PoezdkaTrip::costSize) == 4);
static_assert(offsetof(PoezdkaTrip, fuelSize) == 12 && sizeof(PoezdkaTrip::fuelSize) == 4);
static_assert(offsetof(PoezdkaTrip, cost) == 16);
static_assert(offsetof(PoezdkaTrip, fuel) == 16 + 128);

char* area = nullptr;
std::size_t areaSize = 0;

// An empty text never touches area, so it works even before any area exists. Offset and size are
// not checked against areaSize: the caller must keep them within the room it asked for.
std::string_view areaText(std::size_t offset, std::size_t size) noexcept {
    if (size == 0) return {};
    return {area + offset, size};
}

int32_t controlCode(calc::Control c) noexcept {
    return static_cast<int32_t>(c);
}

PoezdkaKeyDecision keyDecision;
// The module lives as long as its page and never exits: this is never destroyed, so no exit
// handler is registered for it (which would bring in the C library's exit handlers and heap).
calc::TypedText& typedText = *new calc::TypedText;
// Its characters point into typedText, so they last only until the next typing decision replaces
// that text.
PoezdkaTyped typed;
PoezdkaTrip trip;
PoezdkaConversion conversion;
PoezdkaFormatted formatted;

}  // namespace

extern "C" {

char* poezdka_text_area(uint32_t size) {
    // The null test matters for a first request of 0 bytes: 0 <= 0 holds, and null would read as a
    // failure.
    if (size <= areaSize && area != nullptr) return area;
    // At least one byte, so that an empty text has an address too.
    const std::size_t wanted = size == 0 ? 1 : size;
    // The block may move, so the caller must use the returned address and drop older ones. The
    // separate variable keeps the old area reachable when realloc fails.
    char* grown = static_cast<char*>(std::realloc(area, wanted));
    if (grown == nullptr) return nullptr;
    area = grown;
    areaSize = wanted;
    return area;
}

const PoezdkaKeyDecision* poezdka_decide_keystroke(uint32_t key, int32_t tag, uint32_t textSize,
                                                   uint32_t separator) {
    const calc::KeyDecision d = calc::decideKeystroke(key, tag, areaText(0, textSize), separator);
    keyDecision = {static_cast<uint32_t>(d.key), controlCode(d.focus)};
    return &keyDecision;
}

const PoezdkaTyped* poezdka_decide_typing(int32_t tag, uint32_t beforeSize, uint32_t selectedSize,
                                          uint32_t afterSize, uint32_t typedSize,
                                          uint32_t separator) {
    // Sizes 2, 3 and 1 before the typed text give offsets 2, 5 and 6.
    const std::size_t selectedAt = beforeSize;
    const std::size_t afterAt = selectedAt + selectedSize;
    const std::size_t typedAt = afterAt + afterSize;
    typedText = calc::decideTyping(areaText(typedAt, typedSize), tag, areaText(0, beforeSize),
                                   areaText(selectedAt, selectedSize), areaText(afterAt, afterSize),
                                   separator);
    // Filled after the assignment, because the address must be that of the text typedText now
    // holds.
    typed = {controlCode(typedText.focus), static_cast<uint32_t>(typedText.characters.size()),
             typedText.characters.data()};
    return &typed;
}

const PoezdkaTrip* poezdka_calculate_trip(uint32_t distanceSize, uint32_t priceSize,
                                          uint32_t consumptionSize, int32_t returnTrip,
                                          uint32_t separator) {
    const calc::TripInput input{areaText(0, distanceSize), areaText(distanceSize, priceSize),
                                areaText(std::size_t{distanceSize} + priceSize, consumptionSize),
                                returnTrip != 0, separator};
    const calc::TripAmountsOutcome outcome = calc::computeTrip(input);
    // The record still holds the previous trip, so these are cleared before the outcome is known;
    // a rejection or overflow then shows no old sentence.
    trip.costSize = 0;
    trip.fuelSize = 0;
    trip.focus = POEZDKA_NONE;
    if (const auto* rejection = std::get_if<calc::TripRejection>(&outcome)) {
        trip.outcome = POEZDKA_REJECTED;
        trip.focus = controlCode(rejection->focus);
    } else if (const auto* amounts = std::get_if<calc::TripAmounts>(&outcome)) {
        trip.outcome = POEZDKA_SENTENCES;
        trip.costSize = static_cast<uint32_t>(
            calc::costSentenceTo(trip.cost, amounts->cost, input.returnTrip, separator));
        // No return flag is passed, so the amount already covers both ways: 120 km at 8 litres per
        // 100 km arrives as 19.2 for a return trip.
        trip.fuelSize =
            static_cast<uint32_t>(calc::fuelSentenceTo(trip.fuel, amounts->fuel, separator));
    } else {
        trip.outcome = POEZDKA_OVERFLOW;
    }
    return &trip;
}

const char* poezdka_overflow_message(void) {
    return calc::kOverflowMessage;
}

const PoezdkaConversion* poezdka_convert_text(uint32_t textSize, uint32_t separator) {
    const calc::Conversion c = calc::convertText(areaText(0, textSize), separator);
    // Each status needs its own case: without one the record would keep the previous call's
    // answer.
    switch (c.status) {
        case calc::ConversionStatus::ok:
            conversion = {POEZDKA_NUMBER, c.value};
            break;
        case calc::ConversionStatus::notANumber:
            conversion = {POEZDKA_NOT_A_NUMBER, 0.0};
            break;
        case calc::ConversionStatus::overflow:
            conversion = {POEZDKA_TOO_LARGE, 0.0};
            break;
    }
    return &conversion;
}

const PoezdkaFormatted* poezdka_format_general(double value, uint32_t separator) {
    formatted.size = static_cast<uint32_t>(calc::formatGeneralTo(formatted.text, value, separator));
    return &formatted;
}

}  // extern "C"
