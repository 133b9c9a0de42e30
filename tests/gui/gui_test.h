#pragma once

// The trip window's GUI tests: the real TForm1 in the program's application object.
#include <memory>

#include "component_test.h"
#include "gorid/gorid.h"

namespace guitest {

// The real window, shown and active, with Edit1 focused.
std::unique_ptr<gorid::TForm1> showForm();

}  // namespace guitest

#define POEZDKA_GUI_TEST_MAIN(TestClass)                                          \
    int main(int argc, char** argv) {                                             \
        TestClass test;                                                           \
        return guitest::run(test, argc, argv, QStringLiteral("Поездка в город")); \
    }
