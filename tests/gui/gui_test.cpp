#include "gui_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "components/application.h"

namespace guitest {

void press(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text,
           bool autoRepeat) {
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text, autoRepeat);
    QApplication::processEvents();
}

void release(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text);
    QApplication::processEvents();
}

void click(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    press(window, key, modifiers, text);
    release(window, key, modifiers, text);
}

void enter(QWindow* window, Qt::KeyboardModifiers modifiers) {
    click(window, Qt::Key_Return, modifiers, QStringLiteral("\r"));
}

void type(QWindow* window, const QString& text) {
    for (const QChar character : text) {
        Qt::Key key = Qt::Key_unknown;
        const char16_t c = character.unicode();
        if (c >= u'0' && c <= u'9') key = static_cast<Qt::Key>(Qt::Key_0 + (c - u'0'));
        if (c >= u'a' && c <= u'z') key = static_cast<Qt::Key>(Qt::Key_A + (c - u'a'));
        if (c == u'.') key = Qt::Key_Period;
        if (c == u',') key = Qt::Key_Comma;
        if (c == u' ') key = Qt::Key_Space;
        if (c == u'-') key = Qt::Key_Minus;
        click(window, key, Qt::NoModifier, QString(character));
    }
}

void setNumberLocale(const char* name) {
    qunsetenv("LC_ALL");
    qunsetenv("LANG");
    qputenv("LC_NUMERIC", name);
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
}

BoxCloser::BoxCloser(Qt::Key closeKey) : closeKey_(closeKey) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &BoxCloser::poll);
    timer_.start();
}

void BoxCloser::poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box == closing_ || !box->isVisible()) return;
    if (!box->isActiveWindow() && ++inactivePolls_ < 400) return;
    inactivePolls_ = 0;
    closing_ = box;
    Box shown;
    shown.title = box->windowTitle();
    shown.text = box->text();
    shown.icon = box->icon();
    for (QAbstractButton* button : box->buttons()) shown.buttons << button->text();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    shown.okIsDefault = ok != nullptr && box->defaultButton() == ok;
    shown.okIsEscape = ok != nullptr && box->escapeButton() == ok;
    shown.centreOffset =
        box->frameGeometry().center() - box->screen()->availableGeometry().center();
    shown.wasActive = box->isActiveWindow();
    shown.font = box->font();
    seen_.push_back(shown);
    click(box->windowHandle(), closeKey_, Qt::NoModifier,
          closeKey_ == Qt::Key_Return ? QStringLiteral("\r") : QString());
    if (box->isVisible()) box->done(QMessageBox::Cancel);
}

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

void resizeClient(QWidget& window, int width, int height) {
    window.resize(width, height);
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), QSize(width, height), 2000);
    QApplication::processEvents();
}

int run(QObject& test, int argc, char** argv) {
    components::Application application(argc, argv);
    application.setTitle(QStringLiteral("Поездка в город"));
    return QTest::qExec(&test, argc, argv);
}

}  // namespace guitest
