/*
 * Passes clicks on to onClick_ through callHandler() and makes the button the default one while it
 * has the focus, with Enter clicking it.
 */
#include "components/button.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "components/handler.h"

namespace components {

Button::Button(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onClick_) callHandler([this] { onClick_(this); });
    });
}

void Button::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The keypad's own modifier is not tested, so its Enter clicks too; with Shift, Ctrl or
        // Alt the key is swallowed.
        if ((event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
            0) {
            click();
        }
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void Button::focusInEvent(QFocusEvent* event) {
    setDefault(true);
    QPushButton::focusInEvent(event);
}

void Button::focusOutEvent(QFocusEvent* event) {
    setDefault(false);
    QPushButton::focusOutEvent(event);
}

}  // namespace components
