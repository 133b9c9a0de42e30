#include "gui_test.h"

namespace guitest {

std::unique_ptr<gorid::TForm1> showForm() {
    auto form = std::make_unique<gorid::TForm1>();
    form->show();
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("the window did not become active");
    return form;
}

}  // namespace guitest
