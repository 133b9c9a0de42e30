/*
 * Bounds how much of a long text is looked at around a position, and keeps the start of that
 * stretch from splitting a surrogate pair.
 */
#include "edit_stretch.h"

#include <algorithm>

namespace components {

bool isLowSurrogateAt(const QString& text, qsizetype position) {
    return position > 0 && position < text.size() && text.at(position).isLowSurrogate() &&
           text.at(position - 1).isHighSurrogate();
}

qsizetype unsplit(const QString& text, qsizetype position) {
    return isLowSurrogateAt(text, position) ? position - 1 : position;
}

std::pair<qsizetype, qsizetype> surroundings(const QString& text, qsizetype position) {
    const qsizetype size = text.size();
    if (size <= 2 * kLookAround) return {0, size};
    // Shorter texts have returned by now, so the upper limit is above 0 and the clamp's range
    // valid.
    const qsizetype start =
        unsplit(text, std::clamp<qsizetype>(position - kLookAround, 0, size - 2 * kLookAround));
    return {start, std::min(size, start + 2 * kLookAround)};
}

}  // namespace components
