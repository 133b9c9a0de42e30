#pragma once

// The C interface of the core for the web page (WebAssembly) and for the checks that compare
// it with the desktop build. Texts are UTF-8 and go in through one area that the module owns:
// the caller asks for room with poezdka_text_area, writes the texts there one after another
// and passes their sizes. Every answer is a pointer to a static record that stays valid until
// the next call of the same function; nothing is ever freed by the caller. No function throws.
//
//   char* area = poezdka_text_area(3);                  // room for "120"
//   memcpy(area, "120", 3);
//   poezdka_decide_keystroke(13, 1, 3, ',')             -> {13, POEZDKA_EDIT2}
//
//   area = poezdka_text_area(8);                        // "120", "45,5", "8"
//   memcpy(area, "12045,58", 8);
//   poezdka_calculate_trip(3, 4, 1, 1, ',')             -> {POEZDKA_SENTENCES, ...,
//        "Поездка в город  и обратно обойдется в 873,6 руб.", "расход топлива составит  19,2 л."}

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The controls that a decision names as the next focus.
enum PoezdkaControl {
    POEZDKA_NONE = 0,
    POEZDKA_EDIT1 = 1,
    POEZDKA_EDIT2 = 2,
    POEZDKA_EDIT3 = 3,
    POEZDKA_BUTTON1 = 4,
};

// A module-owned area of at least size bytes for the texts of the next call; its contents
// are kept up to the old size when it grows. Null when that much memory cannot be had (the old
// area then stays as it was).
char* poezdka_text_area(uint32_t size);

struct PoezdkaKeyDecision {
    uint32_t key;   // the character the field goes on with; 0: swallowed
    int32_t focus;  // a PoezdkaControl
};

// The keystroke decision for a character typed into the field with this Tag, whose whole text
// is the first textSize bytes of the text area:
//   Enter (13) walks Edit1 -> Edit2 -> Edit3 -> Button1 by Tag 1, 2, 3 and stays 13;
//   "." and "," become the separator, swallowed when the text already holds it.
//   poezdka_decide_keystroke('.', 2, 2, ',') with "45"   -> {',', POEZDKA_NONE}
//   poezdka_decide_keystroke(',', 2, 3, ',') with "4,5"  -> {0, POEZDKA_NONE}
const struct PoezdkaKeyDecision* poezdka_decide_keystroke(uint32_t key, int32_t tag,
                                                          uint32_t textSize, uint32_t separator);

struct PoezdkaTyped {
    int32_t focus;           // a PoezdkaControl: the last one that a character named
    uint32_t size;           // of characters, in bytes
    const char* characters;  // what the field inserts in place of its selection (UTF-8, not
                             // terminated); nothing at all when size is 0
};

// The keystroke decision for a text typed in one go (an input method's commit): each of its
// characters decided as poezdka_decide_keystroke would, one after another, as the field inserts
// them at its caret. The text area holds, one after another, the field's text before its
// selection, the selection, the text after it and the typed text, with these sizes. Linear in
// the sizes.
//   "12", "", "", "4.5", ','   -> {POEZDKA_NONE, 3, "4,5"}
//   "", "1,5", "", ".4.", ','  -> {POEZDKA_NONE, 2, "4,"}: the first "." is swallowed, the
//                                 second is typed once "4" has replaced "1,5"
const struct PoezdkaTyped* poezdka_decide_typing(int32_t tag, uint32_t beforeSize,
                                                 uint32_t selectedSize, uint32_t afterSize,
                                                 uint32_t typedSize, uint32_t separator);

enum PoezdkaTripOutcome {
    POEZDKA_SENTENCES = 0,  // cost and fuel hold the two sentences
    POEZDKA_REJECTED = 1,   // a text is not a number; focus names the field to go to
    POEZDKA_OVERFLOW = 2,   // a text, a result or the doubling is beyond the range of a double
};

enum { POEZDKA_SENTENCE_MAX_SIZE = 128 };

struct PoezdkaTrip {
    int32_t outcome;  // a PoezdkaTripOutcome
    int32_t focus;    // a PoezdkaControl, for POEZDKA_REJECTED
    uint32_t costSize;
    uint32_t fuelSize;
    char cost[POEZDKA_SENTENCE_MAX_SIZE];  // for Label4, costSize bytes, not terminated
    char fuel[POEZDKA_SENTENCE_MAX_SIZE];  // for Label5, fuelSize bytes, not terminated
};

// The trip of one press: the distance, price and consumption texts lie one after another at the
// start of the text area, with these sizes.
//   "120" "45,5" "8", not a return trip, ','  -> sentences «... 436,8 руб.», «... 9,6 л.»
//   "" "45" "8", ','                           -> rejected, focus POEZDKA_EDIT1
//   "1E400" "" "", ','                         -> overflow
const struct PoezdkaTrip* poezdka_calculate_trip(uint32_t distanceSize, uint32_t priceSize,
                                                 uint32_t consumptionSize, int32_t returnTrip,
                                                 uint32_t separator);

// The message of the overflow, as the desktop's error report gets it from EOverflow, ending in
// a zero byte: "Floating point overflow".
const char* poezdka_overflow_message(void);

enum PoezdkaConversionStatus {
    POEZDKA_NUMBER = 0,
    POEZDKA_NOT_A_NUMBER = 1,
    POEZDKA_TOO_LARGE = 2,
};

struct PoezdkaConversion {
    int32_t status;  // a PoezdkaConversionStatus
    double value;    // for POEZDKA_NUMBER
};

// The number that the first textSize bytes of the text area denote.
//   "45,5", ','  -> {POEZDKA_NUMBER, 45.5}
//   "45.5", ','  -> {POEZDKA_NOT_A_NUMBER}
//   "1E400", ',' -> {POEZDKA_TOO_LARGE}
const struct PoezdkaConversion* poezdka_convert_text(uint32_t textSize, uint32_t separator);

enum { POEZDKA_FORMAT_MAX_SIZE = 16 };

struct PoezdkaFormatted {
    uint32_t size;
    char text[POEZDKA_FORMAT_MAX_SIZE];  // size bytes, not terminated
};

// The general form of a finite double, 4 significant digits.
//   36.125, ',' -> "36,13";  12345, ',' -> "1,235E04"
const struct PoezdkaFormatted* poezdka_format_general(double value, uint32_t separator);

#ifdef __cplusplus
}
#endif
