#include "components/edit.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTextCharFormat>
#include <algorithm>

#include "components/handler.h"
#include "edit_stretch.h"
#include "edit_view.h"

namespace components {

namespace {

// The most of an inserted or removed text a screen reader is sent: as much as it reads out,
// not the megabytes of a long paste.
constexpr qsizetype kAnnouncedLength = 2 * kLookAround;

// Whether a key's text is something to type, as the toolkit's line edit decides it.
bool isTypable(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    // Format characters such as the zero-width joiner are not printable and are let through before
    // the modifiers are looked at.
    if (c.category() == QChar::Other_Format) return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Ctrl alone or with Shift makes a command, not text. Ctrl with Alt goes on to the tests
    // below, since AltGr can be reported that way.
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse) return true;
    // A character beyond U+FFFF comes as two halves, neither printable by itself: U+1F600 is D83D
    // followed by DE00. Half a pair is refused.
    return c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

// The code point at position, position moved past it; a lone surrogate reads as the
// replacement character, as QString::toUcs4 reads it, but nothing of the text is copied.
char32_t codePointAt(const QString& text, qsizetype& position) {
    const QChar c = text.at(position++);
    if (!c.isSurrogate()) return c.unicode();
    if (c.isHighSurrogate() && position < text.size() && text.at(position).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(position++));
    return QChar::ReplacementCharacter;
}

// Judges the single characters typeCharacter() is given. It is stricter than the overload for key
// events, as isPrint() is false for format and private-use characters; a carriage return put in by
// the handler is dropped here as well.
bool isTypable(char32_t character) {
    return character >= 0x20 && character != 0x7f && QChar::isPrint(character);
}

// The standard key sequences the field acts on, for the shortcut override as for the keys.
const QKeySequence::StandardKey editingSequences[] = {
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::SelectAll,
    QKeySequence::Copy,
    QKeySequence::Paste,
    QKeySequence::Cut,
    QKeySequence::Delete,
    QKeySequence::DeleteEndOfLine,
    QKeySequence::DeleteCompleteLine,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::SelectEndOfDocument,
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
};

// The texts are looked up in the toolkit's own QLineEdit context, so its translations serve this
// menu too. What follows the tab is shown by the menu as the shortcut.
QString menuText(const char* text, QKeySequence::StandardKey key) {
    QString shown = QCoreApplication::translate("QLineEdit", text);
    if (key != QKeySequence::UnknownKey &&
        !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        shown += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
    return shown;
}

}  // namespace

Edit::Edit(QWidget* parent) : QWidget(parent), view_(std::make_unique<EditView>(buffer_, *this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute the widget is sent no input method events, and composed text could
    // not be entered.
    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setBackgroundRole(QPalette::Base);
    setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    // A new flash time takes effect at once, even while the caret is blinking. Having the field as
    // context ends the connection with it.
    connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this,
            [this] { restartBlinking(); });
    view_->update();
}

Edit::~Edit() = default;

// The handler is not asked about text set this way. The view is reset before changed() has it
// updated for the new text.
void Edit::setText(const QString& text) {
    buffer_.setText(text);
    view_->reset();
    changed(true);
}

void Edit::setCursorPosition(int position) {
    moveCursor(position, false);
}

void Edit::selectAll() {
    setSelection(0, buffer_.size());
}

// The composition ends first, because the commit it asks for may come back through
// inputMethodEvent() and edit the buffer. With extend the anchor stays where it is and the
// selection grows or shrinks to the new position; without it the selection collapses.
void Edit::moveCursor(qsizetype position, bool extend) {
    endComposition();
    buffer_.moveCursor(position, extend);
    changed(false);
}

void Edit::setSelection(qsizetype anchor, qsizetype cursor) {
    endComposition();
    buffer_.setSelection(anchor, cursor);
    changed(false);
}

void Edit::endComposition() {
    if (!view_->isComposing()) return;
    // As the toolkit's line edit does: the input method is asked to commit what it composes,
    // and whatever it leaves open is dropped, so that nothing composed travels with the caret.
    QGuiApplication::inputMethod()->commit();
    // If the commit was delivered during the call, inputMethodEvent() has already set the new
    // composition and called changed(), so there is nothing left to drop.
    if (!view_->isComposing()) return;
    view_->clearComposition();
    changed(false);
}

// Tells the mouse handlers whether the event lies in composed text, in which case they leave the
// caret and the selection alone. Press, move and double click are merely swallowed; the release is
// what reaches the input method, so one click is reported once.
bool Edit::clickedInComposition(QMouseEvent* event) {
    const int within = view_->compositionOffsetAt(event->position().toPoint().x());
    if (within < 0) return false;
    // The input method places its own cursor in what it composes.
    if (event->type() == QEvent::MouseButtonRelease)
        QGuiApplication::inputMethod()->invokeAction(QInputMethod::Click, within);
    return true;
}

// Gives the handler its say over one character and returns what is to be typed, with 0 for
// nothing. If it turns 97 ("a") into 65 ("A"), handleKey() sees a difference, inserts "A" itself
// and does not process the original key.
char32_t Edit::filtered(char32_t key) {
    if (!onKeyPress_) return key;
    char32_t decided = key;
    // A handler that fails leaves nothing to insert.
    return callHandler([&] { onKeyPress_(this, decided); }) ? decided : 0;
}

bool Edit::event(QEvent* event) {
    try {
        if (event->type() == QEvent::ShortcutOverride) {
            // The editing keys are the field's, even where the window has a shortcut on them.
            auto* key = static_cast<QKeyEvent*>(event);
            const bool editing =
                std::any_of(std::begin(editingSequences), std::end(editingSequences),
                            [&](QKeySequence::StandardKey k) { return key->matches(k); });
            if (editing || isTypable(key) || key->key() == Qt::Key_Backspace) event->accept();
        }
        return QWidget::event(event);
    } catch (...) {
        // A failure in any event of the field (a paste beyond the memory left, ...) stops here,
        // never unwinding through the toolkit, and goes to the error report as a handler's
        // does; the event counts as taken. What the event changed before it failed is shown
        // first.
        event->accept();
        callHandler([this] { changed(true); });
        reportCurrentException();
        return true;
    }
}

void Edit::keyPressEvent(QKeyEvent* event) {
    handleKey(event);
    // As with the toolkit's line edit, whatever a key leaves selected is the primary selection,
    // so a selection made with Shift and the arrows, Ctrl+A or a mouse selection extended by
    // keys is what a middle click pastes.
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Keys the field ignored leave the primary selection as it was, and platforms without one,
    // such as Windows, are skipped.
    if (event->isAccepted() && buffer_.hasSelection() && clipboard->supportsSelection())
        clipboard->setText(buffer_.selectedText(), QClipboard::Selection);
}

// Sorts a key by the text it carries: one character is put to the handler before anything is done
// with it, none goes straight to the editing keys, and several are filtered and typed one by one.
// The event ends up accepted if the field used the key and ignored if its parents should have it.
void Edit::handleKey(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Only Tab with Ctrl or Alt gets here; plain Tab has moved the focus already.
        event->accept();
        return;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Up and Down act as Left and Right with the same modifiers, so Shift with Up extends the
        // selection by one character. The made-up event carries no text, and the handler is not
        // asked.
        QKeyEvent sideways(event->type(), key == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                           event->modifiers(), QString(), event->isAutoRepeat());
        editingKey(&sideways);
        event->accept();
        return;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter is put to the handler as 13, whichever of the two keys it was. Left unchanged, it
    // matches nothing in editingKey() and is ignored, so that it reaches the parents. For other
    // keys toUcs4() joins surrogate pairs, so U+1F600 counts as one character.
    const QList<uint> typed = enter ? QList<uint>{13} : event->text().toUcs4();
    if (typed.size() == 1) {
        const char32_t decided = filtered(typed.front());
        // Backspace comes this way too, as character 8: a handler that leaves it alone lets
        // editingKey() delete, and one that changes it to 0 prevents the deletion.
        if (decided == typed.front()) {
            // The field as usual; what it leaves alone goes on to its parents.
            if (!editingKey(event)) event->ignore();
            return;
        }
        if (decided != 0) typeCharacter(decided);
        event->accept();
        return;
    }
    // Arrows, function keys and others without text are not shown to the handler.
    if (typed.isEmpty()) {
        if (!editingKey(event)) event->ignore();
        return;
    }
    // Each character is inserted before the next is filtered, so the handler finds the earlier
    // ones in the text. A refused character does not stop those after it.
    for (const uint character : typed) {
        if (const char32_t decided = filtered(character); decided != 0) typeCharacter(decided);
    }
    event->accept();
}

void Edit::typeCharacter(char32_t character) {
    if (isTypable(character)) insertTyped(QString::fromUcs4(&character, 1));
}

// Carries out an editing command or inserts the key's text, and returns false, with the event
// untouched, if the key means nothing to the field. The key sequences are tried before
// isTypable(), so a key that matches one is not typed as text.
bool Edit::editingKey(QKeyEvent* event) {
    const auto is = [event](QKeySequence::StandardKey key) { return event->matches(key); };
    const qsizetype cursor = buffer_.cursor();
    // In a right-to-left paragraph the arrows move the caret the way they point on screen: Right
    // towards the start of the text.
    const bool leftToRight = view_->textDirection() == Qt::LeftToRight;
    if (is(QKeySequence::Undo)) {
        undo();
    } else if (is(QKeySequence::Redo)) {
        redo();
    } else if (is(QKeySequence::SelectAll)) {
        selectAll();
    } else if (is(QKeySequence::Copy)) {
        copy();
    } else if (is(QKeySequence::Paste)) {
        paste();
    } else if (is(QKeySequence::Cut)) {
        cut();
    } else if (is(QKeySequence::DeleteEndOfLine)) {
        // The rest of the line goes to the clipboard, not just away: with the caret at 3 in
        // "abcdef", 3 to 6 is selected and "def" is cut. At the end of the text the selection is
        // empty and cut() does nothing.
        setSelection(cursor, buffer_.size());
        cut();
    } else if (is(QKeySequence::DeleteCompleteLine)) {
        selectAll();
        cut();
    } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::MoveToStartOfBlock) ||
               is(QKeySequence::MoveToStartOfDocument)) {
        // With a single line, the start of the line, of the block and of the document are the same
        // place.
        moveCursor(0, false);
    } else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::MoveToEndOfBlock) ||
               is(QKeySequence::MoveToEndOfDocument)) {
        moveCursor(buffer_.size(), false);
    } else if (is(QKeySequence::SelectStartOfLine) || is(QKeySequence::SelectStartOfBlock) ||
               is(QKeySequence::SelectStartOfDocument)) {
        moveCursor(0, true);
    } else if (is(QKeySequence::SelectEndOfLine) || is(QKeySequence::SelectEndOfBlock) ||
               is(QKeySequence::SelectEndOfDocument)) {
        moveCursor(buffer_.size(), true);
    } else if (is(QKeySequence::MoveToNextChar) || is(QKeySequence::MoveToPreviousChar)) {
        // With a selection, Right goes to its end and Left to its start.
        const bool forward = is(QKeySequence::MoveToNextChar) == leftToRight;
        if (buffer_.hasSelection()) {
            moveCursor(forward ? buffer_.selectionEnd() : buffer_.selectionStart(), false);
        } else {
            // The flag tells the buffer how far to step: false for one character, as here, and
            // true for a word, as in the branches for word keys.
            moveCursor(forward ? buffer_.nextPosition(cursor, false)
                               : buffer_.previousPosition(cursor, false),
                       false);
        }
    } else if (is(QKeySequence::SelectNextChar) || is(QKeySequence::SelectPreviousChar)) {
        // The comparison turns the direction round in right-to-left text: for SelectNextChar it is
        // true == false, so the caret steps back. Unlike the plain arrows, these keys go on from
        // the caret even when something is selected.
        const bool forward = is(QKeySequence::SelectNextChar) == leftToRight;
        moveCursor(
            forward ? buffer_.nextPosition(cursor, false) : buffer_.previousPosition(cursor, false),
            true);
    } else if (is(QKeySequence::MoveToNextWord) || is(QKeySequence::MoveToPreviousWord) ||
               is(QKeySequence::SelectNextWord) || is(QKeySequence::SelectPreviousWord)) {
        const bool forward =
            (is(QKeySequence::MoveToNextWord) || is(QKeySequence::SelectNextWord)) == leftToRight;
        const bool extend =
            is(QKeySequence::SelectNextWord) || is(QKeySequence::SelectPreviousWord);
        moveCursor(
            forward ? buffer_.nextPosition(cursor, true) : buffer_.previousPosition(cursor, true),
            extend);
    } else if (is(QKeySequence::Delete)) {
        deleteForward();
    } else if (is(QKeySequence::DeleteEndOfWord)) {
        // An existing selection is deleted as it stands, otherwise the word up to the next
        // boundary is selected first. The buffer is moved directly, so changed() runs once, after
        // the deletion, and the passing selection is not announced.
        if (!buffer_.hasSelection()) buffer_.moveCursor(buffer_.nextPosition(cursor, true), true);
        deleteSelection();
    } else if (is(QKeySequence::DeleteStartOfWord) ||
               (event->key() == Qt::Key_Backspace &&
                (event->modifiers() & Qt::ControlModifier) != 0)) {
        // As in the toolkit's line edit, Backspace with Ctrl deletes the word before the caret
        // whatever else is held, and without Ctrl it is Backspace.
        if (!buffer_.hasSelection())
            buffer_.moveCursor(buffer_.previousPosition(cursor, true), true);
        deleteSelection();
    } else if (event->key() == Qt::Key_Backspace) {
        backspace();
    } else if (isTypable(event)) {
        insertTyped(event->text());
    } else {
        return false;
    }
    event->accept();
    return true;
}

// The Typing step lets the characters of a run of typing be undone together, which a plain
// insert() as used by paste() does not ask for.
void Edit::insertTyped(const QString& text) {
    buffer_.insert(text, EditBuffer::Step::Typing);
    changed(true);
}

void Edit::backspace() {
    buffer_.eraseBackward();
    changed(true);
}

void Edit::deleteForward() {
    buffer_.eraseForward();
    changed(true);
}

void Edit::deleteSelection() {
    // The empty range at the caret adds nothing to what is erased, so just the selection goes.
    buffer_.erase(buffer_.cursor(), buffer_.cursor());
    changed(true);
}

void Edit::replaceRange(qsizetype start, qsizetype end, const QString& text) {
    buffer_.replace(start, end, text);
    changed(true);
}

void Edit::undo() {
    buffer_.undo();
    changed(true);
}

void Edit::redo() {
    buffer_.redo();
    changed(true);
}

void Edit::copy() const {
    if (buffer_.hasSelection()) QGuiApplication::clipboard()->setText(buffer_.selectedText());
}

void Edit::cut() {
    if (!buffer_.hasSelection()) return;
    // The text must be copied before deleteSelection() removes it. The check above keeps a cut
    // without a selection from touching the clipboard or the text.
    copy();
    deleteSelection();
}

void Edit::paste() {
    const QString pasted = QGuiApplication::clipboard()->text();
    // With an empty clipboard and a selection the insertion still goes ahead and replaces the
    // selection with nothing.
    if (pasted.isEmpty() && !buffer_.hasSelection()) return;
    buffer_.insert(pasted);
    changed(true);
}

void Edit::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    const qsizetype surroundingStart = surroundings(buffer_.text(), buffer_.cursor()).first;
    if (!commit.isEmpty() || !event->preeditString().isEmpty() || event->replacementLength() > 0)
        buffer_.erase(buffer_.cursor(), buffer_.cursor());
    // The replaced stretch is named relative to the caret.
    const qsizetype replaceStart =
        std::max<qsizetype>(0, buffer_.cursor() + event->replacementStart());
    const qsizetype replaceEnd =
        std::min(buffer_.size(), replaceStart + event->replacementLength());
    // The handler sees one character at a time, the ones before it counted by contains();
    // what it lets through goes in as one edit.
    committing_.setText(QString());
    // Emptied again on the way out, also when the commit fails half-way, so that contains()
    // counts the field's own text alone.
    const auto forgetCommit = qScopeGuard([this] { committing_.setText(QString()); });
    for (qsizetype i = 0; i < commit.size();) {
        const char32_t decided = filtered(codePointAt(commit, i));
        // A single-line field takes no control characters.
        if (decided < 0x20 || decided == 0x7f) continue;
        committing_.insert(QString::fromUcs4(&decided, 1), EditBuffer::Step::Typing);
    }
    if (replaceEnd == replaceStart && replaceStart == buffer_.cursor()) {
        // At the caret the commit joins the characters typed before and after it in one undo
        // step, as typing does.
        if (committing_.size() > 0) buffer_.insert(committing_.text(), EditBuffer::Step::Typing);
    } else {
        buffer_.replace(replaceStart, replaceEnd, committing_.text());
    }

    const QString preedit = event->preeditString();
    int preeditCursor = static_cast<int>(preedit.size());
    bool preeditHidesCursor = false;
    QList<QTextLayout::FormatRange> preeditFormats;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCursor = attribute.start;
            preeditHidesCursor = attribute.length == 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format =
                qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid())
                preeditFormats.append({attribute.start, attribute.length, format});
        } else if (attribute.type == QInputMethodEvent::Selection) {
            const qsizetype start = surroundingStart + attribute.start;
            buffer_.setSelection(start, start + attribute.length);
        }
    }
    view_->setComposition(preedit, preeditCursor, preeditHidesCursor, preeditFormats);
    changed(true);
    event->accept();
}

// Answers the input method with a stretch of text around the caret instead of the whole text, and
// counts caret and anchor from the start of that stretch. inputMethodEvent() uses the same
// surroundings(), so both sides agree on what a position means.
QVariant Edit::inputMethodQuery(Qt::InputMethodQuery query) const {
    const QString& text = buffer_.text();
    const qsizetype cursor = buffer_.cursor();
    const auto [start, end] = surroundings(text, cursor);
    switch (query) {
        case Qt::ImEnabled:
            return isEnabled();
        case Qt::ImCursorRectangle:
            return view_->cursorRect();
        case Qt::ImAnchorRectangle:
            return view_->anchorRect();
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return static_cast<int>(cursor - start);
        case Qt::ImAnchorPosition:
            // An anchor outside the stretch is moved to its nearer edge: for a stretch from 900 to
            // 1100, an anchor at 0 is reported as 0 and one at 1500 as 200.
            return static_cast<int>(std::clamp(buffer_.anchor(), start, end) - start);
        case Qt::ImAbsolutePosition:
            return static_cast<int>(cursor);
        case Qt::ImSurroundingText:
            return text.mid(start, end - start);
        case Qt::ImCurrentSelection: {
            const qsizetype from = std::max(buffer_.selectionStart(), start);
            const qsizetype to = std::min(buffer_.selectionEnd(), end);
            // A selection reaching beyond the stretch is reported cut off at its edges, and an
            // empty one as an empty string.
            return to > from ? text.mid(from, to - from) : QString();
        }
        case Qt::ImTextBeforeCursor:
            return text.mid(start, cursor - start);
        case Qt::ImTextAfterCursor:
            return text.mid(cursor, end - cursor);
        case Qt::ImReadOnly:
            return false;
        case Qt::ImMaximumTextLength:
            // An invalid value stands for no limit on the length.
            return QVariant();
        default:
            return QWidget::inputMethodQuery(query);
    }
}

void Edit::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Coming back from another window or a popup, the field keeps the caret and selection it was
    // left with.
    const bool returning =
        (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) &&
        heldFocusWhenDeactivated_;
    const bool leftClick =
        reason == Qt::MouseFocusReason && (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    heldFocusWhenDeactivated_ = false;
    QWidget::focusInEvent(event);
    // Focus gained by Tab, for one, selects everything. With a left click the press sets the caret
    // itself, so the text is not selected here.
    if (!returning && !leftClick) {
        selectAll();
    } else {
        // Even with the selection unchanged, the blinking has to start and the input method has to
        // be told; selectAll() does this on its own way through changed().
        changed(false);
    }
}

void Edit::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    heldFocusWhenDeactivated_ =
        reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    QWidget::focusOutEvent(event);
    // Losing the focus to another widget collapses the selection at the caret, while a deactivated
    // window or an open popup, such as the context menu, leaves it for the return.
    if (!heldFocusWhenDeactivated_ && buffer_.hasSelection()) {
        moveCursor(buffer_.cursor(), false);
    } else {
        changed(false);
    }
}

void Edit::mousePressEvent(QMouseEvent* event) {
    if (clickedInComposition(event)) return;
    // The composition is closed before positionAt() is asked, so that the point is matched against
    // the text as it stands afterwards.
    endComposition();
    // A right click keeps the caret and the selection, so that Cut and Copy in the context menu
    // have something to act on.
    if (event->button() == Qt::RightButton) return;
    const QPoint point = event->position().toPoint();
    // A left press while the timer from mouseDoubleClickEvent() runs, and close enough to that
    // click, is the third of a triple click.
    if (event->button() == Qt::LeftButton && tripleClickTimer_.isActive() &&
        (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
        // A drag from here moves the caret with the start of the text as the anchor.
        selectAll();
        selectingWithMouse_ = true;
        return;
    }
    // The middle button moves the caret here as well, and its release pastes at that place; a drag
    // with it selects nothing.
    moveCursor(view_->positionAt(point.x()), (event->modifiers() & Qt::ShiftModifier) != 0);
    selectingWithMouse_ = event->button() == Qt::LeftButton;
}

void Edit::mouseMoveEvent(QMouseEvent* event) {
    if (clickedInComposition(event)) return;
    // Both are needed: a selection begun by a press in this field and the left button still down.
    if (!selectingWithMouse_ || !(event->buttons() & Qt::LeftButton)) return;
    moveCursor(view_->positionAt(event->position().toPoint().x()), true);
}

void Edit::mouseReleaseEvent(QMouseEvent* event) {
    if (clickedInComposition(event)) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::LeftButton) {
        selectingWithMouse_ = false;
        // The primary selection is set once, on release, and not at each step of the drag.
        if (clipboard->supportsSelection() && buffer_.hasSelection())
            clipboard->setText(buffer_.selectedText(), QClipboard::Selection);
    } else if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        // Dropping the selection first keeps the insertion from replacing it, so the text is added
        // at the caret.
        buffer_.moveCursor(buffer_.cursor(), false);
        buffer_.insert(clipboard->text(QClipboard::Selection));
        changed(true);
    }
}

void Edit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (clickedInComposition(event)) return;
    if (event->button() != Qt::LeftButton) return;
    const auto [start, end] = buffer_.wordAt(view_->positionAt(event->position().toPoint().x()));
    setSelection(start, end);
    // The press of a double click comes as this event alone; a drag from it extends the word.
    selectingWithMouse_ = true;
    // Kept for mousePressEvent(), which compares the next press with this point as long as the
    // timer is active.
    tripleClickPoint_ = event->position().toPoint();
    tripleClickTimer_.start(QApplication::doubleClickInterval(), this);
}

QMenu* Edit::createContextMenu() {
    // Read before the menu is made: a clipboard that fails then leaves no menu behind.
    const bool selection = buffer_.hasSelection();
    const bool pasteable = !QGuiApplication::clipboard()->text().isEmpty();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const auto add = [&](const char* text, QKeySequence::StandardKey key, const char* icon,
                         bool enabled, auto slot) {
        QAction* action = menu->addAction(menuText(text, key));
        action->setEnabled(enabled);
        const QString iconName = QString::fromLatin1(icon);
        if (!iconName.isEmpty() && QIcon::hasThemeIcon(iconName))
            action->setIcon(QIcon::fromTheme(iconName));
        connect(action, &QAction::triggered, this, [slot] { callHandler(slot); });
    };
    add("&Undo", QKeySequence::Undo, "edit-undo", buffer_.isUndoAvailable(), [this] { undo(); });
    add("&Redo", QKeySequence::Redo, "edit-redo", buffer_.isRedoAvailable(), [this] { redo(); });
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, "edit-cut", selection, [this] { cut(); });
    add("&Copy", QKeySequence::Copy, "edit-copy", selection, [this] { copy(); });
    add("&Paste", QKeySequence::Paste, "edit-paste", pasteable, [this] { paste(); });
    // Deleted from the menu, the selection is an undo step of its own, as the toolkit's line
    // edit keeps it: what is typed next is another.
    add("Delete", QKeySequence::UnknownKey, "edit-delete", selection, [this] {
        deleteSelection();
        buffer_.endStep();
    });
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, "edit-select-all",
        buffer_.size() > 0 && buffer_.selectionEnd() - buffer_.selectionStart() < buffer_.size(),
        [this] { selectAll(); });
    return menu;
}

void Edit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createContextMenu();
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void Edit::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText()) event->acceptProposedAction();
}

void Edit::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText()) return;
    // The caret shows where the text will go.
    moveCursor(view_->positionAt(event->position().toPoint().x()), false);
    event->acceptProposedAction();
}

void Edit::dropEvent(QDropEvent* event) {
    const QString dropped = event->mimeData()->text();
    if (dropped.isEmpty()) return;
    // The buffer is moved directly, so that one changed() after the insertion covers both the move
    // and the text.
    buffer_.moveCursor(view_->positionAt(event->position().toPoint().x()), false);
    buffer_.insert(dropped);
    changed(true);
    event->acceptProposedAction();
}

void Edit::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blinkTimer_.timerId()) {
        cursorShown_ = !cursorShown_;
        update(view_->cursorRect());
    } else if (event->timerId() == tripleClickTimer_.timerId()) {
        // A basic timer repeats, so it is stopped at its first tick; being active then means that
        // the double-click interval has not yet passed.
        tripleClickTimer_.stop();
    } else {
        QWidget::timerEvent(event);
    }
}

void Edit::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
            // These changes affect the layout, so the view is updated before the repaint; those in
            // the next group change how the field looks and need the repaint alone.
            view_->update();
            update();
            break;
        case QEvent::ActivationChange:
        case QEvent::PaletteChange:
        case QEvent::EnabledChange:
            update();
            break;
        default:
            break;
    }
}

void Edit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_->update();
}

QSize Edit::sizeHint() const {
    return view_->sizeHint();
}

QRect Edit::characterRect(int position) const {
    return view_->characterRect(position);
}

int Edit::cursorPositionAt(const QPoint& point) const {
    // Outside the field the answer is -1; inside it, the height of the point makes no difference.
    if (!rect().contains(point)) return -1;
    return static_cast<int>(view_->positionAt(point.x()));
}

void Edit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    view_->paint(painter, hasFocus(), cursorShown_);
}

void Edit::restartBlinking() {
    // The caret is shown straight away after each change, so it does not vanish while someone
    // types or moves it.
    cursorShown_ = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers one showing and one hiding: 1000 ms gives a tick every 500. Below 2
    // the halved interval would be 0, so the timer stops and the caret stays steady.
    if (hasFocus() && flashTime >= 2) {
        blinkTimer_.start(flashTime / 2, this);
    } else {
        blinkTimer_.stop();
    }
}

// Called after the buffer has been altered, the caret moved or the focus changed. It finds out for
// itself what became of the selection and caret by comparing them with those of the last call;
// textChanged decides how much the input method asks for again.
void Edit::changed(bool textChanged) {
    // Without a selection the range is -1 to -1 wherever the caret is, so a plain caret move does
    // not count as a changed selection.
    const Range selection = buffer_.hasSelection()
                                ? Range{buffer_.selectionStart(), buffer_.selectionEnd()}
                                : Range{-1, -1};
    const bool selectionChanged = selection != lastSelection_;
    const bool cursorMoved = buffer_.cursor() != lastCursor_;
    // Stored before notifyAccessibility() is called, which reads the new selection from here.
    lastSelection_ = selection;
    lastCursor_ = buffer_.cursor();
    // The view is updated before the input method, because that may query the caret's rectangle at
    // once and inputMethodQuery() takes it from the view.
    view_->update();
    restartBlinking();
    update();
    if (hasFocus()) {
        QGuiApplication::inputMethod()->update(textChanged ? Qt::ImQueryAll : Qt::ImQueryInput);
    }
    notifyAccessibility(buffer_.takeChange(), selectionChanged, cursorMoved);
}

void Edit::notifyAccessibility(const EditBuffer::Change& change, bool selectionChanged,
                               bool cursorMoved) {
    if (!QAccessible::isActive()) return;
    // The removal is told before the insertion, in the order they took place. When "abc" at 2 is
    // replaced by "xy", the first event removes "abc" at 2 and the second inserts the two
    // characters now found there.
    if (!change.removedText.isEmpty()) {
        QAccessibleTextRemoveEvent removed(this, static_cast<int>(change.position),
                                           change.removedText.left(kAnnouncedLength));
        QAccessible::updateAccessibility(&removed);
    }
    if (change.inserted > 0) {
        QAccessibleTextInsertEvent inserted(
            this, static_cast<int>(change.position),
            buffer_.text().mid(change.position, std::min(change.inserted, kAnnouncedLength)));
        QAccessible::updateAccessibility(&inserted);
    }
    // As the toolkit's line edit tells it: a selection that changes, also by going away under
    // a caret move or a typed character, and a caret that moves, each by its own event.
    if (selectionChanged) {
        // When the selection has gone, both ends are sent as -1.
        QAccessibleTextSelectionEvent selection(this, static_cast<int>(lastSelection_.first),
                                                static_cast<int>(lastSelection_.second));
        selection.setCursorPosition(static_cast<int>(buffer_.cursor()));
        QAccessible::updateAccessibility(&selection);
    }
    if (cursorMoved) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(buffer_.cursor()));
        QAccessible::updateAccessibility(&moved);
    }
}

}  // namespace components
