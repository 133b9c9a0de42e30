#pragma once

#include <QPushButton>
#include <functional>

namespace components {

using ClickHandler = std::function<void(QObject* sender)>;

// A push button whose click handler runs on a mouse click, on the release of Space, and on Enter
// while the button has the focus: at once when the key goes down, again on every automatic
// repeat, and only with no Shift, Ctrl or Alt held. Enter never reaches it from another control
// and Escape never presses it. While focused it is drawn as the default button.
class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);

    void setOnClick(ClickHandler handler) { onClick_ = std::move(handler); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ClickHandler onClick_;
};

}  // namespace components
