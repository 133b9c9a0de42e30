#pragma once

#include <QLineEdit>
#include <functional>

namespace components {

// Called with every character typed into the field, before the field acts on it. The handler
// may leave the key as it is, replace it (the field then takes the new character exactly as if
// it had been typed) or set it to 0 (the field never sees it).
using KeyPressHandler = std::function<void(QObject* sender, char32_t& key)>;

// A single-line input field.
//  - Every character a keystroke produces (Enter as 13, Backspace as 8, Ctrl+V as 22, ...) and
//    every character an input method commits passes the key-press handler first. Tab and the
//    navigation keys produce no character.
//  - No length limit.
//  - Entered other than by a press of the left mouse button (Tab, Backtab, setFocus, a right
//    click, the window activated with the focus moved here while it was inactive) the field
//    selects its whole text; a left click leaves the caret where it puts it, and a field that
//    regains the focus with its window keeps its caret and selection.
//  - Up and Down move the caret like Left and Right; the keys never leave the field, so the
//    window around it neither scrolls nor moves the focus.
//  - Ctrl+Tab and Ctrl+Shift+Tab do nothing.
//  - While it has the focus and holds a long text (more than steadyCaretLength characters) its
//    caret stays lit instead of blinking: each repaint of the field lays out its whole text
//    again, which for a pasted megabyte keeps a processor core busy as long as the caret blinks.
class Edit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr qsizetype steadyCaretLength = 10000;

    explicit Edit(QWidget* parent = nullptr);
    ~Edit() override;

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    void setOnKeyPress(KeyPressHandler handler) { onKeyPress_ = std::move(handler); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    char32_t filtered(char32_t key);
    void typeText(QKeyEvent* event, char32_t character);
    void updateCaretBlinking();

    int tag_ = 0;
    KeyPressHandler onKeyPress_;
    bool heldFocusWhenDeactivated_ = false;
    bool steadyCaret_ = false;
    int blinkingFlashTime_ = 0;
};

}  // namespace components
