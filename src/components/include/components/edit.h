#pragma once

#include <QBasicTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "components/edit_buffer.h"

class QMenu;

namespace components {

class EditView;

// Called with every character typed into the field, before the field acts on it. The handler
// may leave the key as it is, replace it (the field then takes the new character exactly as if
// it had been typed) or set it to 0 (the field never sees it).
using KeyPressHandler = std::function<void(QObject* sender, char32_t& key)>;

// A single-line input field, drawn as the style draws a line edit.
//  - Every character a keystroke produces (Enter as 13, Backspace as 8, Ctrl+V as 22, ...) and
//    every character an input method commits passes the key-press handler first. Tab and the
//    navigation keys produce no character.
//  - No length limit, and a long text costs no more to show than a short one: only the part
//    around the visible stretch is laid out, so a field holding megabytes blinks its caret,
//    scrolls and takes keys as cheaply as one holding a number.
//  - Entered other than by a press of the left mouse button (Tab, Backtab, setFocus, a right
//    click, the window activated with the focus moved here while it was inactive) the field
//    selects its whole text; a left click leaves the caret where it puts it, and a field that
//    regains the focus with its window keeps its caret and selection. Left by any other way,
//    it drops its selection.
//  - Up and Down move the caret like Left and Right; the keys never leave the field, so the
//    window around it neither scrolls nor moves the focus.
//  - Ctrl+Tab and Ctrl+Shift+Tab do nothing.
//  - The editing keys and the context menu of the toolkit's own line edit (undo and redo, cut,
//    copy, paste, delete, select all; words with Ctrl; the primary selection, which whatever a
//    key or a mouse drag leaves selected becomes), its menu texts in the user's language; a
//    text dropped on the field goes in where it is dropped.
//  - As the toolkit's line edit shows them: control characters but the tab, line and paragraph
//    separators are drawn as blanks; a right-to-left paragraph (by its first strong character)
//    starts at the right edge, and Left and Right move the caret the way they point.
//  - The selection is painted only while the field has the focus.
//  - An input method's commit is filtered character by character and goes in as one edit,
//    joined to the typing around it in one undo step; a caret move or a click outside the
//    composition ends it first (committed if the input method will, dropped otherwise).
//  - Whatever fails in the field's handling of an event or of a context-menu choice (a paste
//    beyond the memory left throws std::bad_alloc) goes to the application's error report,
//    leaves the text and its undo history as they were, and the message loop goes on.
class Edit : public QWidget {
    Q_OBJECT
public:
    explicit Edit(QWidget* parent = nullptr);
    ~Edit() override;

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    void setOnKeyPress(KeyPressHandler handler) { onKeyPress_ = std::move(handler); }

    const QString& text() const { return buffer_.text(); }
    // Whether the text holds character, at a cost that does not grow with the text once the
    // same character has been asked about (see EditBuffer::contains). While an input method's
    // commit passes the key-press handler character by character, the characters of it already
    // taken count as held: "1.5.7" committed into an empty field whose handler refuses a second
    // "." goes in as "1.57".
    bool contains(char32_t character) const {
        return buffer_.contains(character) || committing_.contains(character);
    }
    // Replaces the text and forgets the undo history; the caret goes to the end.
    void setText(const QString& text);

    int cursorPosition() const { return static_cast<int>(buffer_.cursor()); }
    void setCursorPosition(int position);
    bool hasSelectedText() const { return buffer_.hasSelection(); }
    QString selectedText() const { return buffer_.selectedText(); }
    // Where the selection begins and ends; both the caret when nothing is selected:
    //   "12345", setSelection(4, 1) -> selectionStart() 1, selectionEnd() 4, cursorPosition() 1
    int selectionStart() const { return static_cast<int>(buffer_.selectionStart()); }
    int selectionEnd() const { return static_cast<int>(buffer_.selectionEnd()); }
    // Selects from anchor to cursor (each kept within the text), the caret at cursor.
    void setSelection(qsizetype anchor, qsizetype cursor);
    void selectAll();
    // Drops the selection, the caret staying where it is.
    void deselect() { moveCursor(buffer_.cursor(), false); }
    // Replaces the units [start, end) of the text with text, the caret after it, as one undo
    // step (for input methods and assistive technology, which name the range themselves):
    //   "12345", replaceRange(1, 3, "x") -> "1x45", caret 2
    void replaceRange(qsizetype start, qsizetype end, const QString& text);

    // The rectangle, in the field's coordinates, of the character at position as it is drawn
    // now; at least a pixel wide, and at the end of the text the caret's place:
    //   "12", characterRect(0) -> the "1" in the line the text runs in
    QRect characterRect(int position) const;
    // The caret position nearest to a point in the field's coordinates, -1 outside the field:
    //   "12", cursorPositionAt(a point right of the text) -> 2
    int cursorPositionAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void handleKey(QKeyEvent* event);
    char32_t filtered(char32_t key);
    void typeCharacter(char32_t character);
    bool editingKey(QKeyEvent* event);
    void insertTyped(const QString& text);
    void backspace();
    void deleteForward();

    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste();
    void deleteSelection();
    void moveCursor(qsizetype position, bool extend);
    // Ends a composition before the caret moves: committed if the input method will, dropped
    // otherwise.
    void endComposition();
    // Whether a mouse event falls in the text being composed; such an event belongs to the
    // input method, and a release there is handed to it.
    bool clickedInComposition(QMouseEvent* event);
    QMenu* createContextMenu();

    void changed(bool textChanged);
    void restartBlinking();
    void notifyAccessibility(const EditBuffer::Change& change, bool selectionChanged,
                             bool cursorMoved);

    int tag_ = 0;
    KeyPressHandler onKeyPress_;
    // The widget routes the events to the text (buffer_) and to how it is shown (view_), and
    // after each change tells the view, the input method and assistive technology (changed).
    EditBuffer buffer_;
    // What an input method's commit under way has put through the key-press handler so far.
    EditBuffer committing_;
    bool heldFocusWhenDeactivated_ = false;

    // How the text is shown: the stretch laid out, its scroll and the composition.
    std::unique_ptr<EditView> view_;

    QBasicTimer blinkTimer_;
    bool cursorShown_ = true;
    bool selectingWithMouse_ = false;
    QBasicTimer tripleClickTimer_;
    QPoint tripleClickPoint_;
    // The caret and the selection (-1, -1 for none) as assistive technology was last told.
    using Range = std::pair<qsizetype, qsizetype>;
    qsizetype lastCursor_ = 0;
    Range lastSelection_{-1, -1};
};

}  // namespace components
