/*
 * Drives the program's widgets as a user would and gives the test programs their common start.
 * Keys are handed to the window, followed by a round of event processing, so a helper returns with
 * the effects already visible; the longer helpers are built on press() and release(). BoxCloser
 * works from a timer, because a modal box keeps the code that opened it waiting in a nested event
 * loop. run() has to come first: it records the locale variables that resetLocale() later puts
 * back, and creates the application object that the events need.
 */
#include "component_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <vector>

#include "components/application.h"

namespace guitest {

namespace {

// The locale variables as the test process got them, read by run().
struct LocaleVariable {
    const char* name;
    bool set;
    QByteArray value;
};
// Filled once by run(); before that resetLocale() would find nothing to restore.
std::vector<LocaleVariable> startLocale;

void announceLocaleChange() {
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
}

}  // namespace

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
        // Offsets from the first key of a range: '7' becomes Key_0 + 7. A character that no line
        // matches keeps Key_unknown and travels by its text alone.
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
    // LC_ALL takes precedence over LC_NUMERIC, so a value left in it would hide the one set below.
    qunsetenv("LC_ALL");
    qunsetenv("LANG");
    qputenv("LC_NUMERIC", name);
    announceLocaleChange();
}

void resetLocale() {
    for (const LocaleVariable& variable : startLocale) {
        if (variable.set) {
            qputenv(variable.name, variable.value);
        } else {
            qunsetenv(variable.name);
        }
    }
    announceLocaleChange();
}

BoxCloser::BoxCloser(Qt::Key closeKey) : closeKey_(closeKey) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &BoxCloser::poll);
    timer_.start();
}

void BoxCloser::poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A poll can come while the box is still closing, since click() processes events; closing_
    // keeps the same box from being recorded twice. As a QPointer it turns null when the box is
    // destroyed.
    if (box == nullptr || box == closing_ || !box->isVisible()) return;
    // Waits for the box to become active, but no longer than 400 polls of 5 ms, about two seconds.
    // The counter moves only while the box is inactive.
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
    // The key may not have closed the box, for instance when it never became active; done() then
    // ends it so that the test goes on.
    if (box->isVisible()) box->done(QMessageBox::Cancel);
}

void resizeClient(QWidget& window, int width, int height) {
    window.resize(width, height);
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), QSize(width, height), 2000);
    QApplication::processEvents();
}

FieldForm::FieldForm() {
    setDesignedFrame({40, 30, 200, 80});
    setDesignedFont(QStringLiteral("Liberation Sans"), 11);
    edit = create<components::Edit>("Edit1", {10, 10, 100, 21});
    loaded({edit});
    show();
    QVERIFY(QTest::qWaitForWindowActive(this));
}

QMenu* openContextMenu(QWidget* widget) {
    QTest::mouseClick(widget, Qt::RightButton, Qt::NoModifier, widget->rect().center());
    QMenu* opened = nullptr;
    const bool open = QTest::qWaitFor([&] {
        opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return opened != nullptr && opened->isVisible();
    });
    return open ? opened : nullptr;
}

int run(QObject& test, int argc, char** argv, const QString& title) {
    // Read before the application object exists and before a test changes them. Whether a variable
    // was set is kept apart from its value, because a set but empty variable is not the same as an
    // unset one.
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"})
        startLocale.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    components::Application application(argc, argv);
    application.setTitle(title);
    return QTest::qExec(&test, argc, argv);
}

}  // namespace guitest
