#include "components/edit_buffer.h"

#include <QTextLayout>
#include <algorithm>
#include <string_view>
#include <utility>

#include "edit_stretch.h"

namespace components {

QString EditBuffer::selectedText() const {
    return text_.mid(selectionStart(), selectionEnd() - selectionStart());
}

namespace {

// A QChar holds one UTF-16 unit, so a character above 0xFFFF is searched for as its surrogate
// pair.
qsizetype occurrences(QStringView text, char32_t character) {
    if (character <= 0xFFFF) return text.count(QChar(static_cast<char16_t>(character)));
    return text.count(QString::fromUcs4(&character, 1));
}

}  // namespace

// The count is kept for one character at a time: asking about another scans the whole text again,
// as does a count_ of -1, which stands for unknown.
bool EditBuffer::contains(char32_t character) const {
    if (count_ < 0 || counted_ != character) {
        counted_ = character;
        count_ = occurrences(text_, character);
    }
    return count_ > 0;
}

// Adjusts a known count by the change alone, so that contains need not scan after an edit: with 2
// counted, removing one and inserting three gives 4.
void EditBuffer::recount(QStringView removed, QStringView inserted) {
    if (count_ < 0) return;
    // A character outside the basic plane may be split or joined at the edges of a change.
    if (counted_ > 0xFFFF) {
        count_ = -1;
        return;
    }
    count_ += occurrences(inserted, counted_) - occurrences(removed, counted_);
}

void EditBuffer::setText(const QString& text) {
    count_ = -1;
    lastChange_ = {0, std::exchange(text_, text), text.size()};
    cursor_ = anchor_ = text_.size();
    history_.clear();
    done_ = 0;
    kept_ = 0;
    open_ = false;
}

// The open step closes only when the caret really moves: a move left from 0 is clamped to 0, and
// typing after it still joins the same step.
void EditBuffer::moveCursor(qsizetype position, bool extend) {
    const qsizetype moved = std::clamp<qsizetype>(position, 0, text_.size());
    if (moved != cursor_) open_ = false;
    cursor_ = moved;
    if (!extend) anchor_ = cursor_;
}

void EditBuffer::setSelection(qsizetype anchor, qsizetype cursor) {
    anchor_ = std::clamp<qsizetype>(anchor, 0, text_.size());
    cursor_ = std::clamp<qsizetype>(cursor, 0, text_.size());
    open_ = false;
}

void EditBuffer::insert(const QString& text, Step step) {
    apply(selectionStart(), selectionEnd(), text, step);
}

// An end before start is pulled up to it, so replace(5, 3, text) in a text of 10 inserts at 5 and
// removes nothing.
void EditBuffer::replace(qsizetype start, qsizetype end, const QString& text) {
    start = std::clamp<qsizetype>(start, 0, text_.size());
    end = std::clamp<qsizetype>(end, start, text_.size());
    apply(start, end, text, Step::New);
}

// A selection takes precedence over the range passed in, which then goes unused.
void EditBuffer::erase(qsizetype start, qsizetype end, Step step) {
    if (hasSelection()) {
        apply(selectionStart(), selectionEnd(), QString(), step);
        return;
    }
    start = std::clamp<qsizetype>(start, 0, text_.size());
    end = std::clamp<qsizetype>(end, start, text_.size());
    if (start != end) apply(start, end, QString(), step);
}

// Gives the newest step if an edit of this kind may join it, otherwise null. Nothing may have been
// undone since, and the kinds must match, unless the step removed a selection, which any kind but
// New may follow. Whether the positions meet is left to apply.
EditBuffer::HistoryStep* EditBuffer::openStep(Step step) {
    if (!open_ || done_ != history_.size() || done_ == 0 || step == Step::New) return nullptr;
    HistoryStep& last = history_.back();
    return last.kind == step || last.removal ? &last : nullptr;
}

void EditBuffer::apply(qsizetype start, qsizetype end, const QString& text, Step step) {
    if (start == end && text.isEmpty()) return;
    const bool removal =
        text.isEmpty() && hasSelection() && start == selectionStart() && end == selectionEnd();
    // A removal always begins a step of its own.
    HistoryStep* last = removal ? nullptr : openStep(step);
    const qsizetype length = end - start;
    const bool typedOn = last != nullptr && step == Step::Typing && length == 0 &&
                         start == last->position + last->present;
    const bool erasedOn = last != nullptr && step == Step::Erasing && text.isEmpty() &&
                          last->present == 0 && end == last->position;
    const bool deletedOn = last != nullptr && step == Step::Deleting && text.isEmpty() &&
                           last->present == 0 && start == last->position;
    if (!typedOn && !erasedOn && !deletedOn) last = nullptr;

    // What may fail for want of memory comes first, each undone if a later one fails, so that
    // a failed edit leaves everything as it was.
    QString removed = text_.mid(start, length);
    if (erasedOn) {
        last->absent.prepend(removed);
    } else if (deletedOn) {
        last->absent.append(removed);
    } else if (last == nullptr) {
        history_.push_back({start, text.size(), removed, cursor_, anchor_, step, removal});
    }
    try {
        text_.replace(start, length, text);
    } catch (...) {
        if (erasedOn) {
            last->absent.remove(0, removed.size());
        } else if (deletedOn) {
            last->absent.chop(removed.size());
        } else if (last == nullptr) {
            history_.pop_back();
        }
        throw;
    }

    if (last == nullptr) {
        // The new step forgets the steps undone before it.
        const auto undone = history_.begin() + static_cast<std::ptrdiff_t>(done_);
        for (auto it = undone; it != history_.end() - 1; ++it) kept_ -= it->absent.size();
        history_.erase(undone, history_.end() - 1);
        ++done_;
    } else {
        // What followed a removal takes its kind from now on.
        last->kind = step;
        last->removal = false;
        if (typedOn) last->present += text.size();
        if (erasedOn) last->position = start;
    }
    kept_ += removed.size();
    recount(removed, text);
    cursor_ = anchor_ = start + text.size();
    open_ = step != Step::New || removal;
    lastChange_ = {start, std::move(removed), text.size()};
    trimHistory();
}

void EditBuffer::trimHistory() {
    const qsizetype bound = std::max(text_.size(), kHistoryFloor);
    while (kept_ > bound && history_.size() > 1 && done_ > 0) {
        kept_ -= history_.front().absent.size();
        history_.pop_front();
        --done_;
    }
}

void EditBuffer::swap(HistoryStep& step) {
    QString present = text_.mid(step.position, step.present);
    text_.replace(step.position, step.present, step.absent);
    recount(present, step.absent);
    kept_ += present.size() - step.absent.size();
    lastChange_ = {step.position, present, step.absent.size()};
    step.present = step.absent.size();
    step.absent = std::move(present);
    open_ = false;
}

void EditBuffer::undo() {
    if (!isUndoAvailable()) return;
    HistoryStep& step = history_[done_ - 1];
    swap(step);
    --done_;
    cursor_ = std::clamp<qsizetype>(step.cursorBefore, 0, text_.size());
    anchor_ = std::clamp<qsizetype>(step.anchorBefore, 0, text_.size());
}

void EditBuffer::redo() {
    if (!isRedoAvailable()) return;
    HistoryStep& step = history_[done_];
    swap(step);
    ++done_;
    cursor_ = anchor_ = step.position + step.present;
}

namespace {

// How a move by words sees a character: the toolkit's line edit crosses a run of blanks, of
// punctuation or of anything else, then the blanks after it.
enum class WordClass { Blank, Punctuation, Other };

// Works on single UTF-16 units; both halves of a surrogate pair count as Other, so a run never
// ends between them.
WordClass wordClass(QChar c) {
    static constexpr std::u16string_view punctuation = u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";
    if (c.isSpace()) return WordClass::Blank;
    if (punctuation.find(c.unicode()) != std::u16string_view::npos) return WordClass::Punctuation;
    return WordClass::Other;
}

// Where a move by words forward ends when the stretch looked at ended at position inside the
// run it was crossing.
qsizetype wordEndAfter(const QString& text, qsizetype position) {
    // Needs position > 0, since the unit before it tells which run was being crossed.
    const WordClass run = wordClass(text.at(position - 1));
    while (position < text.size() && wordClass(text.at(position)) == run) ++position;
    while (position < text.size() && wordClass(text.at(position)) == WordClass::Blank) ++position;
    return position;
}

// Where a move by words backward ends when the stretch looked at began at position inside the
// run it was crossing.
qsizetype wordStartBefore(const QString& text, qsizetype position) {
    // A blank here means that the move was still crossing the blanks behind a word, so the run
    // before them has to be crossed as well.
    WordClass run = wordClass(text.at(position));
    if (run == WordClass::Blank) {
        while (position > 0 && wordClass(text.at(position - 1)) == WordClass::Blank) --position;
        if (position == 0) return 0;
        run = wordClass(text.at(position - 1));
    }
    while (position > 0 && wordClass(text.at(position - 1)) == run) --position;
    return position;
}

}  // namespace

qsizetype EditBuffer::nextPosition(qsizetype from, bool word) const {
    const QString& text = text_;
    if (from >= text.size()) return text.size();
    const auto [start, end] = surroundings(text, from);
    QTextLayout stretch(text.mid(start, end - start));
    const qsizetype next = start + stretch.nextCursorPosition(
                                       static_cast<int>(from - start),
                                       word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    // A word longer than the stretch goes on past it.
    if (word && next == end && end < text.size()) return wordEndAfter(text, next);
    return next;
}

qsizetype EditBuffer::previousPosition(qsizetype from, bool word) const {
    const QString& text = text_;
    if (from <= 0) return 0;
    const auto [start, end] = surroundings(text, from);
    QTextLayout stretch(text.mid(start, end - start));
    const qsizetype previous =
        start +
        stretch.previousCursorPosition(static_cast<int>(from - start),
                                       word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    if (word && previous == start && start > 0) return wordStartBefore(text, previous);
    return previous;
}

std::pair<qsizetype, qsizetype> EditBuffer::wordAt(qsizetype position) const {
    const QString& text = text_;
    const auto [start, end] = surroundings(text, position);
    QTextLayout stretch(text.mid(start, end - start));
    // Starting one past position makes the backward move stop at the start of the word holding it:
    // in "abc def", position 4 gives 4, not 0.
    const int next = static_cast<int>(std::min(position + 1, end) - start);
    qsizetype wordStart = start + stretch.previousCursorPosition(next, QTextLayout::SkipWords);
    if (wordStart == start && start > 0) wordStart = wordStartBefore(text, wordStart);
    // From the stretch's start, a word that began before it ends where it would from its start.
    qsizetype wordEnd =
        start + stretch.nextCursorPosition(static_cast<int>(std::max(wordStart, start) - start),
                                           QTextLayout::SkipWords);
    if (wordEnd == end && end < text.size()) wordEnd = wordEndAfter(text, wordEnd);
    while (wordEnd > position && wordEnd > wordStart && text.at(wordEnd - 1).isSpace()) --wordEnd;
    // The forward move took in the blanks after the word, and these have been trimmed: position 1
    // in "abc def" gives {0, 3}, and so does the blank at 3.
    return {wordStart, wordEnd};
}

// With the caret at 0 the start becomes -1, which erase clamps to an empty range, so nothing
// happens.
void EditBuffer::eraseBackward() {
    // One code point at a time, so that a composed character can be taken apart again.
    const qsizetype start = isLowSurrogateAt(text_, cursor_ - 1) ? cursor_ - 2 : cursor_ - 1;
    erase(start, cursor_, Step::Erasing);
}

// Takes a whole composed character, unlike eraseBackward.
void EditBuffer::eraseForward() {
    erase(cursor_, nextPosition(cursor_, false), Step::Deleting);
}

}  // namespace components
