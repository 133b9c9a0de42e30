#pragma once

// The trip window's GUI tests: the real TForm1 in the program's application object.
#include <QFont>
#include <QSize>
#include <QString>
#include <memory>

#include "component_test.h"
#include "gorid/gorid.h"

namespace guitest {

// The lowest and right-most pixel rows that a text wrapped within a width inks, drawn as a
// label draws it: what a box must hold so that nothing is cut off.
QSize inked(const QFont& font, int width, const QString& text);

// The lines a text wrapped at word boundaries within a width takes.
int lineCount(const QFont& font, int width, const QString& text);

// The real window, shown and active, with Edit1 focused.
std::unique_ptr<gorid::TForm1> showForm();

// The road of one request typed from Edit1 on: «120», Enter, «45.5», Enter, «8», Enter, Enter
// (the first Enter on Button1 focuses it, the second presses it).
void typeRoadOfOneRequest(QWindow* window);

}  // namespace guitest

#define POEZDKA_GUI_TEST_MAIN(TestClass)                                          \
    int main(int argc, char** argv) {                                             \
        TestClass test;                                                           \
        return guitest::run(test, argc, argv, QStringLiteral("Поездка в город")); \
    }
