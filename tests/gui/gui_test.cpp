/*
 * Measures text by painting it or laying it out, and shows and drives the real window for the GUI
 * tests. The two measuring functions need only a font, a width and a text; the typing helper
 * relies on Edit1 having the focus when it starts.
 */
#include "gui_test.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace guitest {

QSize inked(const QFont& font, int width, const QString& text) {
    QImage image(width + 40, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, width, 200), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     text);
    painter.end();
    int right = 0;
    int bottom = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                // The + 1 turns the last inked index into an extent: ink up to column 9 gives
                // width 10, and text without ink gives 0 by 0.
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    return {right, bottom};
}

int lineCount(const QFont& font, int width, const QString& text) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text this line takes, so it must be set before the next
        // createLine.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

std::unique_ptr<gorid::TForm1> showForm() {
    auto form = std::make_unique<gorid::TForm1>();
    form->show();
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("the window did not become active");
    return form;
}

void typeRoadOfOneRequest(QWindow* window) {
    type(window, QStringLiteral("120"));
    enter(window);
    type(window, QStringLiteral("45.5"));
    enter(window);
    type(window, QStringLiteral("8"));
    enter(window);
    enter(window);
}

}  // namespace guitest
