#include "components/check_box.h"

namespace components {

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
    setTristate(false);
}

}  // namespace components
