#include "components/edit.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyleHints>
#include <limits>

#include "components/handler.h"

namespace components {

Edit::Edit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textChanged, this, &Edit::updateCaretBlinking);
}

Edit::~Edit() {
    if (steadyCaret_) QGuiApplication::styleHints()->setCursorFlashTime(blinkingFlashTime_);
}

void Edit::updateCaretBlinking() {
    // The flash time is the application's; only the focused field has a caret to blink, so it
    // is set only while this field has the focus and given back when it leaves.
    const bool steady = hasFocus() && text().size() > steadyCaretLength;
    if (steady == steadyCaret_) return;
    steadyCaret_ = steady;
    QStyleHints* hints = QGuiApplication::styleHints();
    if (steady) {
        blinkingFlashTime_ = hints->cursorFlashTime();
        hints->setCursorFlashTime(0);
    } else {
        hints->setCursorFlashTime(blinkingFlashTime_);
    }
}

char32_t Edit::filtered(char32_t key) {
    if (!onKeyPress_) return key;
    char32_t decided = key;
    // A handler that fails leaves nothing to insert.
    return callHandler([&] { onKeyPress_(this, decided); }) ? decided : 0;
}

void Edit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Only Tab with Ctrl or Alt gets here; plain Tab has moved the focus already.
        event->accept();
        return;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        QKeyEvent sideways(event->type(), key == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                           event->modifiers(), QString(), event->isAutoRepeat());
        QLineEdit::keyPressEvent(&sideways);
        event->accept();
        return;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const QList<uint> typed = enter ? QList<uint>{13} : event->text().toUcs4();
    if (typed.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (typed.size() == 1) {
        const char32_t decided = filtered(typed.front());
        if (decided == typed.front()) {
            // The field as usual, its parents included for what it leaves alone.
            QLineEdit::keyPressEvent(event);
            return;
        }
        if (decided != 0) typeText(event, decided);
        event->accept();
        return;
    }
    for (const uint character : typed) {
        if (const char32_t decided = filtered(character); decided != 0) typeText(event, decided);
    }
    event->accept();
}

void Edit::typeText(QKeyEvent* event, char32_t character) {
    QKeyEvent typed(QEvent::KeyPress, character == 13 ? Qt::Key_Return : Qt::Key_unknown,
                    event->modifiers() & ~Qt::ControlModifier, QString::fromUcs4(&character, 1),
                    event->isAutoRepeat());
    QLineEdit::keyPressEvent(&typed);
}

void Edit::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // One character at a time, so that the handler sees the text with the ones before it.
    int replacementStart = event->replacementStart();
    int replacementLength = event->replacementLength();
    for (const uint character : commit.toUcs4()) {
        char32_t decided = filtered(character);
        // A single-line field takes no control characters.
        if (decided < 0x20 || decided == 0x7f) continue;
        QInputMethodEvent step;
        step.setCommitString(QString::fromUcs4(&decided, 1), replacementStart, replacementLength);
        replacementStart = 0;
        replacementLength = 0;
        QLineEdit::inputMethodEvent(&step);
    }
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    rest.setCommitString(QString(), replacementStart, replacementLength);
    QLineEdit::inputMethodEvent(&rest);
    event->accept();
}

void Edit::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    const bool returning =
        (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) &&
        heldFocusWhenDeactivated_;
    const bool leftClick =
        reason == Qt::MouseFocusReason && (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    heldFocusWhenDeactivated_ = false;
    QLineEdit::focusInEvent(event);
    if (!returning && !leftClick) selectAll();
    updateCaretBlinking();
}

void Edit::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    heldFocusWhenDeactivated_ =
        reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    QLineEdit::focusOutEvent(event);
    updateCaretBlinking();
}

}  // namespace components
