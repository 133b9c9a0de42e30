#pragma once

// Mouse events go through the window system, as a user's do: focus on press, button state.
#define QTEST_QPA_MOUSE_HANDLING

#include <QFont>
#include <QMenu>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <vector>

#include "components/edit.h"
#include "components/form.h"

namespace guitest {

// Key events through the window system, as the platform delivers them: to the focused widget
// of the active window, with the shortcut override first.
void press(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = QString(), bool autoRepeat = false);
void release(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString());
void click(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = QString());
// Enter as the keyboard gives it: Return with a carriage return.
void enter(QWindow* window, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types each character as a key with its text ("." as Key_Period, Cyrillic as Key_unknown).
void type(QWindow* window, const QString& text);

// A window with one field, Edit1, shown, active and focused; no key filter.
class FieldForm : public components::Form {
public:
    FieldForm();

    components::Edit* edit;
};

// Selects a decimal separator the way a user's settings do, and announces it.
void setNumberLocale(const char* name);
// Gives LC_ALL, LC_NUMERIC and LANG back the values the test process started with, and
// announces them: a test class that changes them calls this from its init().
void resetLocale();

// What a modal message box showed when it was closed.
struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool okIsDefault = false;
    bool okIsEscape = false;
    QPoint centreOffset;     // frame centre minus the screen's centre
    bool wasActive = false;  // the box had the keyboard when it was closed
    QFont font;
};

// Closes every modal message box that opens while it lives, with a real key press once the box
// is the active window (Enter, or the key given), and keeps what each showed. Never leaves a
// test hanging on a box.
class BoxCloser : public QObject {
    Q_OBJECT
public:
    explicit BoxCloser(Qt::Key closeKey = Qt::Key_Return);
    const std::vector<Box>& seen() const { return seen_; }

private:
    void poll();

    QTimer timer_;
    Qt::Key closeKey_;
    std::vector<Box> seen_;
    QPointer<QMessageBox> closing_;
    int inactivePolls_ = 0;
};

// The context menu a right click in the middle of the widget opens, or null.
QMenu* openContextMenu(QWidget* widget);

// Resizes the window's client area and waits until the platform has done it.
void resizeClient(QWidget& window, int width, int height);

// Runs a QTest object inside the program's application object, whose message boxes are
// captioned `title`.
int run(QObject& test, int argc, char** argv, const QString& title);

}  // namespace guitest
