#pragma once

#include <string>
#include <string_view>

#include "calc/control.h"

namespace calc {

struct KeyDecision {
    char32_t key;   // the character the field goes on with; 0: swallowed
    Control focus;  // the control to focus now, or Control::none
    friend bool operator==(const KeyDecision&, const KeyDecision&) = default;
};

// What a character typed into an input field does, given the field's Tag and whole text.
// Enter (13) moves along Edit1 -> Edit2 -> Edit3 -> Button1 by Tag 1, 2, 3 and stays 13;
// "." and "," become the separator, swallowed when the text already holds the separator;
// every other character passes unchanged. Holds no state.
//   decideKeystroke(13, 1, "120", U',')  -> {13, Control::Edit2}
//   decideKeystroke(13, 3, "", U',')     -> {13, Control::Button1}
//   decideKeystroke('.', 2, "45", U',')  -> {',', Control::none}
//   decideKeystroke(',', 2, "4,5", U',') -> {0, Control::none}
//   decideKeystroke('7', 2, "4,5", U',') -> {'7', Control::none}
KeyDecision decideKeystroke(char32_t key, int tag, std::string_view text,
                            char32_t separator) noexcept;

// Whether a field's text holds the separator: all that the decision reads of the text.
enum class SeparatorInText : bool { no, yes };

// The same decision for a field that knows whether its text holds the separator without
// reading the text, so that a key costs the same however long the text:
//   decideKeystroke('.', 2, SeparatorInText::no, U',')  -> {',', Control::none}
//   decideKeystroke(',', 2, SeparatorInText::yes, U',') -> {0, Control::none}
//   decideKeystroke(13, 2, SeparatorInText::yes, U',')  -> {13, Control::Edit3}
KeyDecision decideKeystroke(char32_t key, int tag, SeparatorInText separatorInText,
                            char32_t separator) noexcept;

struct TypedText {
    std::string characters;  // UTF-8: the decided characters that were not swallowed, in order
    Control focus;           // the last control a character named, or Control::none
    friend bool operator==(const TypedText&, const TypedText&) = default;
};

// The keystroke decision for every character of a text typed in one go (an input method's
// commit), as decideKeystroke would answer them one after another while the field inserts
// each at its caret: the field's whole text is before + selected + after (UTF-8, split where
// the selection lies); the first character sees all of it, and once one is inserted in place of
// the selection, the next ones see before, the characters inserted so far and after. Runs in
// time linear in the sizes, whatever the length of the typed text. A byte that is no UTF-8 is
// taken as U+FFFD.
//   decideTyping("4.5", 1, "12,", "", "", U',')   -> {"45", Control::none}
//   decideTyping("4.5", 1, "", "12,5", "", U',')  -> {"4,5", Control::none}: the "," selected
//                                                     is gone once "4" replaces it
//   decideTyping(".", 1, "", "12,5", "", U',')    -> {"", Control::none}: swallowed
//   decideTyping("7\r", 2, "", "", "", U',')      -> {"7\r", Control::Edit3}
TypedText decideTyping(std::string_view typed, int tag, std::string_view before,
                       std::string_view selected, std::string_view after, char32_t separator);

}  // namespace calc
