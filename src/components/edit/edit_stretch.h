#pragma once

#include <QString>
#include <utility>

namespace components {

// How far on either side of a position the field looks at its text to move the caret by
// characters or words, to find the word under a double click, to tell an input method the text
// around the caret and to answer assistive technology's lookups by character, word, sentence
// and line: whatever the text's length, such a step reads at most twice this many units.
inline constexpr qsizetype kLookAround = 1024;

// Whether position falls between the two halves of a surrogate pair:
//   isLowSurrogateAt(u"a😀"_s, 2) -> true; isLowSurrogateAt(u"a😀"_s, 1) -> false
bool isLowSurrogateAt(const QString& text, qsizetype position);

// The position at or before position that does not split a surrogate pair:
//   unsplit(u"a😀"_s, 2) -> 1; unsplit(u"a😀"_s, 3) -> 3
qsizetype unsplit(const QString& text, qsizetype position);

// The stretch [start, end) looked at around position: the whole text when it is at most
// 2 * kLookAround units long, otherwise 2 * kLookAround units (one less where the start would
// split a surrogate pair) with position kLookAround units in, moved inwards at either end:
//   surroundings(text of 10, 4)      -> {0, 10}
//   surroundings(text of 5000, 3000) -> {1976, 4024}
//   surroundings(text of 5000, 10)   -> {0, 2048}; (…, 4990) -> {2952, 5000}
std::pair<qsizetype, qsizetype> surroundings(const QString& text, qsizetype position);

}  // namespace components
