#pragma once

#include <QString>
#include <deque>
#include <utility>

namespace components {

// The text of a single-line field with its caret, selection and undo history, apart from any
// drawing. Positions count UTF-16 units from the start of the text; the selection runs between
// the anchor and the caret. An edit replaces the selection; a history step is undone or redone
// by one call:
//   setText("120")            -> text "120", caret 3, nothing selected, nothing to undo
//   selectAll(); insert("4")  -> "4", caret 1
//   insert("5")               -> "45" (typed after "4": the same step)
//   undo()                    -> "120", all of it selected again
//   redo()                    -> "45", caret 2
// A step keeps only the text it took away; what it put in stays in the field until it is
// undone, so pasting a long text costs its length once. The texts the history keeps come to at
// most the length of the field's own text, or kHistoryFloor units where that is more: an edit
// that takes them past it drops the oldest steps, never the newest, so one undo always brings
// back what the last edit replaced:
//   setText(a), selectAll(), insert(b), selectAll(), insert(c)   (each of 2 * kHistoryFloor)
//   undo() -> b; isUndoAvailable() -> false (a, the oldest, was dropped for b)
// An edit, undo or redo that fails for want of memory (std::bad_alloc) leaves the text, the
// caret and the history as they were.
class EditBuffer {
public:
    // The units of replaced text the history may keep however short the field's own text.
    static constexpr qsizetype kHistoryFloor = qsizetype{1} << 20;

    // How an edit joins the history: a new step, or one joined to the step before when it
    // carries on from it (characters typed one after another, Backspace held down: Erasing,
    // Delete held down: Deleting). A selection taken away by any edit is replaced by the
    // characters typed, or the Backspace or Delete run pressed, right after it, in one step:
    //   "1234" with "34" selected, Backspace, type "5"  -> "125"; undo -> "1234", "34" selected
    // Moving the caret ends a step; a caret key that leaves it where it is does not.
    enum class Step { New, Typing, Erasing, Deleting };

    const QString& text() const { return text_; }
    qsizetype size() const { return text_.size(); }
    qsizetype cursor() const { return cursor_; }
    qsizetype anchor() const { return anchor_; }
    qsizetype selectionStart() const { return std::min(cursor_, anchor_); }
    qsizetype selectionEnd() const { return std::max(cursor_, anchor_); }
    bool hasSelection() const { return cursor_ != anchor_; }
    QString selectedText() const;
    // Whether the text holds character. The buffer counts the last character asked about and
    // keeps the count as the text changes, so asking again costs what changed since, not the
    // length of the text:
    //   setText("4,5"); contains(U',') -> true (reads the text once)
    //   insert("7"); contains(U',')    -> true (reads nothing)
    //   selectAll(); erase(0, 0); contains(U',') -> false (reads "4,57", the text taken away)
    bool contains(char32_t character) const;

    // Replaces the whole text, forgets the history and puts the caret at the end.
    void setText(const QString& text);

    // Moves the caret to position (clamped to the text); with extend the anchor stays,
    // otherwise the selection is dropped.
    void moveCursor(qsizetype position, bool extend);
    // Selects from anchor to caret (both clamped), the caret at the second.
    void setSelection(qsizetype anchor, qsizetype cursor);
    void selectAll() { setSelection(0, text_.size()); }

    // Replaces the selection with text; the caret ends after it.
    void insert(const QString& text, Step step = Step::New);
    // Replaces [start, end) with text, the caret after it (for input methods and assistive
    // technology, which name the range themselves).
    void replace(qsizetype start, qsizetype end, const QString& text);
    // Removes the selection, or else [start, end); an empty range changes nothing.
    void erase(qsizetype start, qsizetype end, Step step = Step::New);

    // Backspace and Delete without a selection: the code point before the caret (so that a
    // composed character can be taken apart again), the character after it; with one, the
    // selection. Held down, each runs on in one undo step:
    //   "1😀2", caret 3, eraseBackward() -> "12"; "12", caret 0, eraseForward() -> "2"
    void eraseBackward();
    void eraseForward();

    // Where the caret goes from from by one character or one word, as the toolkit's line edit
    // moves it (a word: a run of blanks, of punctuation or of anything else, then the blanks
    // after it). Only a stretch around from is looked at, and a word longer than that
    // stretch is crossed by a scan of its characters:
    //   "ab, cd", nextPosition(0, true) -> 2; previousPosition(6, true) -> 4
    //   "e\u0301x", nextPosition(0, false) -> 2 (the accent goes with its letter)
    qsizetype nextPosition(qsizetype from, bool word) const;
    qsizetype previousPosition(qsizetype from, bool word) const;
    // The word a double click at position selects, without the blanks after it:
    //   "ab cd", wordAt(1) -> {0, 2}; wordAt(4) -> {3, 5}
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;

    // Ends the step being built: the next edit begins one of its own.
    void endStep() { open_ = false; }

    bool isUndoAvailable() const { return done_ > 0; }
    bool isRedoAvailable() const { return done_ < history_.size(); }
    void undo();
    void redo();

    // What the last edit, undo or redo changed in the text: at position, removedText gone and
    // inserted units put in its place.
    struct Change {
        qsizetype position = 0;
        QString removedText;
        qsizetype inserted = 0;
    };
    // Hands over what changed since the last call (nothing: no units removed or inserted).
    Change takeChange() { return std::exchange(lastChange_, Change{}); }

private:
    // One undoable step: at position, present units of the text are what the step put there,
    // and absent is what they replace; undo and redo both swap the two.
    struct HistoryStep {
        qsizetype position;
        qsizetype present;
        QString absent;
        qsizetype cursorBefore;
        qsizetype anchorBefore;
        Step kind;
        // A selection taken away with nothing in its place, open to the edit that follows.
        bool removal;
    };

    void apply(qsizetype start, qsizetype end, const QString& text, Step step);
    // Keeps the count of the character counted as removed gives way to inserted.
    void recount(QStringView removed, QStringView inserted);
    HistoryStep* openStep(Step step);
    void swap(HistoryStep& step);
    // Drops the oldest steps while the history keeps more than the bound allows.
    void trimHistory();

    QString text_;
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    std::deque<HistoryStep> history_;
    std::size_t done_ = 0;
    // The units of the absent texts of all the steps.
    qsizetype kept_ = 0;
    // Whether the last step may still take the next edit of its kind.
    bool open_ = false;
    Change lastChange_;
    // How many times the text holds counted_; -1 until a character is asked about.
    mutable char32_t counted_ = 0;
    mutable qsizetype count_ = -1;
};

}  // namespace components
