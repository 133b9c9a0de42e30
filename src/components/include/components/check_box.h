#pragma once

#include <QCheckBox>

namespace components {

// A two-state check box, the box left of its caption. Space toggles it; the arrow keys move the
// focus along the window's tab order; Enter does nothing. The box and the gap before the caption
// follow the check box's font rather than the screen: with N the height of "0", a box N pixels
// square and a gap of round(4 * N / 13) (13 and 4 at N = 13).
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
};

}  // namespace components
