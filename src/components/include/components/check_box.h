#pragma once

#include <QCheckBox>

namespace components {

// A two-state check box, the box left of its caption. Space toggles it; the arrow keys move the
// focus along the window's tab order; Enter does nothing.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
};

}  // namespace components
