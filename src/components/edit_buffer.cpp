/*
 * Keeps a text with its caret, selection anchor and undo history. Insertions, replacements and
 * erasures meet in apply(), which either extends the last history step or records a new one, then
 * changes the text. The first done_ steps of the history are in effect and those after them can be
 * redone; undo() and redo() move that border and exchange a step's text through swap(). Each
 * change also adjusts the cached character count and leaves its description in lastChange_.
 */
#include "components/edit_buffer.h"

#include <algorithm>
#include <utility>

namespace components {

QString EditBuffer::selectedText() const {
    return text_.mid(selectionStart(), selectionEnd() - selectionStart());
}

namespace {

qsizetype occurrences(QStringView text, char32_t character) {
    // A character above 0xFFFF takes two units in the text, so it is counted as a string.
    if (character <= 0xFFFF) return text.count(QChar(static_cast<char16_t>(character)));
    return text.count(QString::fromUcs4(&character, 1));
}

}  // namespace

// The count is kept for one character at a time, and a negative count_ means it is unknown. The
// text is scanned only for a different character or after the count was dropped.
bool EditBuffer::contains(char32_t character) const {
    if (count_ < 0 || counted_ != character) {
        counted_ = character;
        count_ = occurrences(text_, character);
    }
    return count_ > 0;
}

void EditBuffer::recount(QStringView removed, QStringView inserted) {
    if (count_ < 0) return;
    // A character outside the basic plane may be split or joined at the edges of a change.
    if (counted_ > 0xFFFF) {
        count_ = -1;
        return;
    }
    count_ += occurrences(inserted, counted_) - occurrences(removed, counted_);
}

// Replacing the whole text cannot be undone: the history goes with it, and the caret lands at the
// end.
void EditBuffer::setText(const QString& text) {
    count_ = -1;
    lastChange_ = {0, std::exchange(text_, text), text.size()};
    cursor_ = anchor_ = text_.size();
    history_.clear();
    done_ = 0;
    open_ = false;
}

void EditBuffer::moveCursor(qsizetype position, bool extend) {
    const qsizetype moved = std::clamp<qsizetype>(position, 0, text_.size());
    // A move that leaves the caret where it was keeps the step open, so typing goes on in the same
    // undo step.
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

void EditBuffer::replace(qsizetype start, qsizetype end, const QString& text) {
    start = std::clamp<qsizetype>(start, 0, text_.size());
    // Clamping to start turns a reversed range into an empty one at start.
    end = std::clamp<qsizetype>(end, start, text_.size());
    apply(start, end, text, Step::New);
}

void EditBuffer::erase(qsizetype start, qsizetype end, Step step) {
    // A selection takes precedence: it is erased and the given range ignored.
    if (hasSelection()) {
        apply(selectionStart(), selectionEnd(), QString(), step);
        return;
    }
    start = std::clamp<qsizetype>(start, 0, text_.size());
    end = std::clamp<qsizetype>(end, start, text_.size());
    if (start != end) apply(start, end, QString(), step);
}

// A step can grow only while it is open and nothing undone lies after it. It must be of the same
// kind, or a removed selection, which any kind but New may continue.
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
    QString removed;
    // Typing joins when it starts where the step's text ends: "a" at 0, then "b" at 1, makes one
    // step with present 2. Erasing joins to the left, so its text is prepended; Deleting joins at
    // the same position, so its text is appended.
    if (last != nullptr && step == Step::Typing && length == 0 &&
        start == last->position + last->present) {
        last->present += text.size();
    } else if (last != nullptr && step == Step::Erasing && text.isEmpty() && last->present == 0 &&
               end == last->position) {
        removed = text_.mid(start, length);
        last->position = start;
        last->absent.prepend(removed);
    } else if (last != nullptr && step == Step::Deleting && text.isEmpty() && last->present == 0 &&
               start == last->position) {
        removed = text_.mid(start, length);
        last->absent.append(removed);
    } else {
        // A new change discards the undone steps, so they can no longer be redone.
        history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(done_), history_.end());
        history_.push_back(
            {start, text.size(), text_.mid(start, length), cursor_, anchor_, step, removal});
        ++done_;
        removed = history_.back().absent;
        // Cleared so that the block below does not wipe the removal mark of the step just
        // recorded.
        last = nullptr;
    }
    if (last != nullptr) {
        // What followed a removal takes its kind from now on.
        last->kind = step;
        last->removal = false;
    }
    // Must come before the replacement, as the removed part is a view into text_.
    recount(QStringView(text_).mid(start, length), text);
    text_.replace(start, length, text);
    cursor_ = anchor_ = start + text.size();
    open_ = step != Step::New || removal;
    lastChange_ = {start, std::move(removed), text.size()};
}

// Exchanges the step's text in the buffer with the text it holds aside, so the same call serves
// both directions. After typing "ab", undo leaves present 0 and absent "ab", and redo reverses
// that. The new length must be read before absent is overwritten.
void EditBuffer::swap(HistoryStep& step) {
    QString present = text_.mid(step.position, step.present);
    recount(present, step.absent);
    text_.replace(step.position, step.present, step.absent);
    lastChange_ = {step.position, present, step.absent.size()};
    step.present = step.absent.size();
    step.absent = std::move(present);
    open_ = false;
}

void EditBuffer::undo() {
    if (!isUndoAvailable()) return;
    HistoryStep& step = history_[--done_];
    swap(step);
    // A joined step still holds the caret and anchor from before its first change, so undo returns
    // to where the run began.
    cursor_ = std::clamp<qsizetype>(step.cursorBefore, 0, text_.size());
    anchor_ = std::clamp<qsizetype>(step.anchorBefore, 0, text_.size());
}

void EditBuffer::redo() {
    if (!isRedoAvailable()) return;
    HistoryStep& step = history_[done_++];
    swap(step);
    // swap() has already updated present, so this is the end of the text just put back.
    cursor_ = anchor_ = step.position + step.present;
}

}  // namespace components
