// The keyboard paths a user takes through the real window: the road of one request, the Enter
// chain, Tab order, arrow keys, select-all on entry, the decimal separator, input methods and a
// long paste.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include "components/application.h"
#include "gui_test.h"

using guitest::BoxCloser;

// Each test opens a fresh form through showForm() and sends keys to its window handle, so a key
// lands on whatever has the focus, as it would for a user. Where a test counts boxes.seen(), an
// accidental press of Button1 shows up as a message box.
class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so a locale set by one test
    // does not reach the next.
    void init() { guitest::resetLocale(); }
    void roadOfOneRequest_data();
    void roadOfOneRequest();
    void enterMovesOneStepAndTheNextEnterPresses();
    void enterHeldDownWalksTheChainThenPresses();
    void enterWithModifiersOnTheButtonDoesNothing();
    void spaceHeldOnTheButtonPressesOnceOnRelease();
    void tabOrderWrapsBothWays();
    void ctrlTabEscapeAndEnterOnTheCheckBoxDoNothing();
    void arrowKeysOnCheckBoxAndButtonMoveAlongTheTabOrder();
    void upAndDownInAFieldMoveTheCaretOnly();
    void entryByKeyboardSelectsAllButALeftClickDoesNot();
    void rightClickSelectsAll();
    void returningToTheWindowKeepsCaretAndSelection();
    void selectionShowsOnlyWithTheFocus();
    void secondSeparatorRefusedAlsoThroughAnInputMethod();
    void longPasteKeptWhole();
    void separatorFollowsALocaleChange();
};

// Each price is typed with the other locale's separator, so the field has to turn it into its own.
// The sums: 120 / 100 * 8 = 9.6 litres one way, 19.2 both ways, and 19.2 * 45.5 = 873.6.
void KeyboardTest::roadOfOneRequest_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("fuel");
    QTest::newRow("comma") << QByteArray("ru_RU.UTF-8") << "45.5"
                           << "45,5"
                           << "Поездка в город  и обратно обойдется в 873,6 руб."
                           << "расход топлива составит  19,2 л.";
    QTest::newRow("full stop") << QByteArray("en_US.UTF-8") << "45,5"
                               << "45.5"
                               << "Поездка в город  и обратно обойдется в 873.6 руб."
                               << "расход топлива составит  19.2 л.";
}

void KeyboardTest::roadOfOneRequest() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, price);
    QFETCH(QString, shown);
    QFETCH(QString, cost);
    QFETCH(QString, fuel);
    guitest::setNumberLocale(locale.constData());
    BoxCloser boxes;
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();

    // Nothing is created, moved, hidden or disabled on the way; only Label5 resizes.
    const auto snapshot = [&form] {
        // Label5 gets an empty QSize in place of its real one, so its position is still compared
        // while its width and height read the same before and after.
        QStringList state;
        for (const QWidget* widget : form->findChildren<QWidget*>()) {
            const QRect place =
                widget == form->Label5 ? QRect(widget->pos(), QSize()) : widget->geometry();
            state << QStringLiteral("%1 %2,%3 %4x%5 %6%7")
                         .arg(widget->objectName())
                         .arg(place.x())
                         .arg(place.y())
                         .arg(place.width())
                         .arg(place.height())
                         .arg(widget->isVisible())
                         .arg(widget->isEnabled());
        }
        return state;
    };
    // Taken once the window is up, so that showing it does not count as a change. The number of
    // top-level widgets is kept as well, since a new window would not be among the form's
    // children.
    const QStringList before = snapshot();
    const auto windows = QApplication::topLevelWidgets().size();

    QCOMPARE(QApplication::focusWidget(), form->Edit1);
    guitest::type(window, QStringLiteral("120"));
    guitest::enter(window);
    QCOMPARE(QApplication::focusWidget(), form->Edit2);
    guitest::type(window, price);
    QCOMPARE(form->Edit2->text(), shown);
    guitest::enter(window);
    QCOMPARE(QApplication::focusWidget(), form->Edit3);
    guitest::type(window, QStringLiteral("8"));
    guitest::enter(window);
    QCOMPARE(QApplication::focusWidget(), form->Button1);
    // The third Enter has moved the focus to the button and nothing more: the result labels still
    // hold their first texts. The fourth one calculates.
    QCOMPARE(form->Label4->text(), QString());
    QCOMPARE(form->Label5->text(), QStringLiteral("Расход топлива в литрах составит:"));
    guitest::enter(window);

    QCOMPARE(form->Label4->text(), cost);
    QCOMPARE(form->Label5->text(), fuel);
    // The label keeps its top left corner and takes the size of its new text.
    QCOMPARE(form->Label5->geometry(),
             QRect(QPoint(296, 96), components::Label::textExtent(form->font(), fuel)));
    QCOMPARE(form->Edit1->text(), QStringLiteral("120"));
    QCOMPARE(form->Edit3->text(), QStringLiteral("8"));
    QCOMPARE(boxes.seen().size(), 0u);
    QCOMPARE(snapshot(), before);
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
}

// The fields stay empty throughout: Enter moves on without checking what was entered, and the
// complaint comes only when the button is pressed.
void KeyboardTest::enterMovesOneStepAndTheNextEnterPresses() {
    BoxCloser boxes;
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    // The Enter chain goes from Edit3 straight to Button1; CheckBox1 is a stop for Tab but not for
    // Enter.
    const QList<QWidget*> chain{form->Edit2, form->Edit3, form->Button1};
    for (QWidget* next : chain) {
        guitest::enter(window);
        QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(boxes.seen().size(), 0u);
    }
    for (auto* field : {form->Edit1, form->Edit2, form->Edit3}) QCOMPARE(field->text(), QString());
    // The button is the default one while it has the focus and stops being so once the focus goes
    // back to Edit1.
    QVERIFY(form->Button1->isDefault());

    guitest::enter(window);
    QCOMPARE(boxes.seen().size(), 1u);
    QCOMPARE(boxes.seen()[0].text, QStringLiteral("Ошибка"));
    // Retried because the focus may return to the first field only after the message box has gone,
    // when the event loop has run.
    QTRY_COMPARE(QApplication::focusWidget(), form->Edit1);
    QVERIFY(!form->Button1->isDefault());
}

// One real press is followed by auto-repeats, marked by the last argument, with a single release
// at the end. Each repeat has to act like a press of its own: two steps along the chain, then the
// button.
void KeyboardTest::enterHeldDownWalksTheChainThenPresses() {
    BoxCloser boxes;
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    form->Edit1->setText(QStringLiteral("120"));
    form->Edit2->setText(QStringLiteral("45"));
    form->Edit3->setText(QStringLiteral("8"));
    guitest::press(window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCOMPARE(QApplication::focusWidget(), form->Edit2);
    guitest::press(window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QCOMPARE(QApplication::focusWidget(), form->Edit3);
    guitest::press(window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QCOMPARE(QApplication::focusWidget(), form->Button1);
    QCOMPARE(form->Label4->text(), QString());
    guitest::press(window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    // 120 / 100 * 8 = 9.6 litres at 45 a litre is 432 one way. The tick is on from the start and
    // doubles it to 864.
    QCOMPARE(form->Label4->text(),
             QStringLiteral("Поездка в город  и обратно обойдется в 864 руб."));

    // Each further repeat presses again: now without a tick, the sentence changes.
    form->CheckBox1->setChecked(false);
    guitest::press(window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QCOMPARE(form->Label4->text(), QStringLiteral("Поездка в город обойдется в 432 руб."));
    guitest::release(window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCOMPARE(QApplication::focusWidget(), form->Button1);
    QCOMPARE(boxes.seen().size(), 0u);
}

// With the fields left empty, a press of the button shows an error box, so the number of boxes
// counts the presses.
void KeyboardTest::enterWithModifiersOnTheButtonDoesNothing() {
    BoxCloser boxes;
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    // Focused directly, because walking there by Enter would bring in the key under test.
    form->Button1->setFocus();
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
          Qt::KeyboardModifiers(Qt::AltModifier),
          Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)}) {
        guitest::enter(window, modifiers);
        QCOMPARE(boxes.seen().size(), 0u);
        QCOMPARE(QApplication::focusWidget(), form->Button1);
    }
    // The keypad's Enter is Enter.
    guitest::click(window, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    QCOMPARE(boxes.seen().size(), 1u);
}

// Unlike Enter, Space acts on release: the press and its three repeats only hold the button down.
// The empty fields make the one press show up as one box.
void KeyboardTest::spaceHeldOnTheButtonPressesOnceOnRelease() {
    BoxCloser boxes;
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    form->Button1->setFocus();
    guitest::press(window, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    for (int i = 0; i < 3; ++i) {
        guitest::press(window, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    }
    QCOMPARE(boxes.seen().size(), 0u);
    guitest::release(window, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCOMPARE(boxes.seen().size(), 1u);
    QVERIFY(!form->Button1->isDown());
}

// Five steps each way, starting and ending at Edit1, so both wraps are covered: from Button1 on to
// Edit1, and from Edit1 back to Button1.
void KeyboardTest::tabOrderWrapsBothWays() {
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    const QList<QWidget*> forward{form->Edit2, form->Edit3, form->CheckBox1, form->Button1,
                                  form->Edit1};
    for (QWidget* next : forward) {
        guitest::click(window, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QCOMPARE(QApplication::focusWidget(), next);
    }
    const QList<QWidget*> backward{form->Button1, form->CheckBox1, form->Edit3, form->Edit2,
                                   form->Edit1};
    for (QWidget* next : backward) {
        guitest::click(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // Passing over the check box twice must not change its tick.
    QVERIFY(form->CheckBox1->isChecked());
}

void KeyboardTest::ctrlTabEscapeAndEnterOnTheCheckBoxDoNothing() {
    BoxCloser boxes;
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    // Gives Edit1 some text, so that a Tab character inserted or an Escape that clears or restores
    // the field would be noticed at the end.
    guitest::type(window, QStringLiteral("12"));
    // A field, the check box and the button each get the same keys, since each kind of control
    // handles keys in its own way. The focus is set anew for each, so the rounds do not depend on
    // one another.
    for (QWidget* focus : QList<QWidget*>{form->Edit1, form->CheckBox1, form->Button1}) {
        focus->setFocus();
        guitest::click(window, Qt::Key_Tab, Qt::ControlModifier, QStringLiteral("\t"));
        QCOMPARE(QApplication::focusWidget(), focus);
        guitest::click(window, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), focus);
        guitest::click(window, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        QCOMPARE(QApplication::focusWidget(), focus);
    }
    QCOMPARE(form->Edit1->text(), QStringLiteral("12"));
    QVERIFY(form->isVisible());

    // Enter on the check box does nothing either; Space toggles it.
    form->CheckBox1->setFocus();
    guitest::enter(window);
    QCOMPARE(QApplication::focusWidget(), form->CheckBox1);
    QVERIFY(form->CheckBox1->isChecked());
    guitest::click(window, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QVERIFY(!form->CheckBox1->isChecked());
    guitest::click(window, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QVERIFY(form->CheckBox1->isChecked());
    QCOMPARE(boxes.seen().size(), 0u);
}

// Up and Left go one step back in the Tab order, Down and Right one step forward. From Button1,
// forward wraps round to Edit1.
void KeyboardTest::arrowKeysOnCheckBoxAndButtonMoveAlongTheTabOrder() {
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    struct Step {
        QWidget* from;
        Qt::Key key;
        QWidget* to;
    };
    const Step steps[] = {
        {form->CheckBox1, Qt::Key_Up, form->Edit3},
        {form->CheckBox1, Qt::Key_Left, form->Edit3},
        {form->CheckBox1, Qt::Key_Down, form->Button1},
        {form->CheckBox1, Qt::Key_Right, form->Button1},
        {form->Button1, Qt::Key_Down, form->Edit1},
        {form->Button1, Qt::Key_Right, form->Edit1},
        {form->Button1, Qt::Key_Up, form->CheckBox1},
        {form->Button1, Qt::Key_Left, form->CheckBox1},
    };
    // Each step sets its own starting point, so the order of the rows does not matter.
    for (const Step& step : steps) {
        step.from->setFocus();
        guitest::click(window, step.key);
        // Checked by hand so that the message names the control, the key in hexadecimal and both
        // targets; a plain comparison of widgets would not tell which row failed. QFAIL leaves the
        // test at the first wrong row.
        if (QApplication::focusWidget() != step.to) {
            QFAIL(qPrintable(
                QStringLiteral("%1 + key %2: expected %3, got %4")
                    .arg(step.from->objectName())
                    .arg(step.key, 0, 16)
                    .arg(step.to->objectName(), QApplication::focusWidget()->objectName())));
        }
    }
    // Four of the steps start on the check box and two arrive there; none of them may toggle it.
    QVERIFY(form->CheckBox1->isChecked());
}

void KeyboardTest::upAndDownInAFieldMoveTheCaretOnly() {
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    // Small enough for the form to need scroll bars. Without them there would be nothing to scroll
    // and the checks below would hold trivially.
    guitest::resizeClient(*form, 150, 100);
    QScrollBar* vertical = form->scrollArea()->verticalScrollBar();
    QScrollBar* horizontal = form->scrollArea()->horizontalScrollBar();
    QVERIFY(vertical->isVisible());
    guitest::type(window, QStringLiteral("1234"));
    // Read after typing, since keeping the caret in view may itself scroll the form.
    const int v = vertical->value();
    const int h = horizontal->value();
    guitest::click(window, Qt::Key_Up);
    guitest::click(window, Qt::Key_Up);
    // The caret stands at 4 after "1234": two Ups take it to 2, as Left would, and Down takes it
    // to 3.
    QCOMPARE(form->Edit1->cursorPosition(), 2);
    guitest::click(window, Qt::Key_Down);
    QCOMPARE(form->Edit1->cursorPosition(), 3);
    guitest::click(window, Qt::Key_PageDown);
    QCOMPARE(QApplication::focusWidget(), form->Edit1);
    QCOMPARE(vertical->value(), v);
    QCOMPARE(horizontal->value(), h);
    QCOMPARE(form->Edit1->text(), QStringLiteral("1234"));
}

// Tab, Enter and Shift+Tab are three ways into a field by keyboard, and each must select its whole
// text.
void KeyboardTest::entryByKeyboardSelectsAllButALeftClickDoesNot() {
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    form->Edit2->setText(QStringLiteral("12,5"));
    form->Edit3->setText(QStringLiteral("8,1"));

    guitest::click(window, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCOMPARE(form->Edit2->selectedText(), QStringLiteral("12,5"));
    guitest::enter(window);
    QCOMPARE(QApplication::focusWidget(), form->Edit3);
    QCOMPARE(form->Edit3->selectedText(), QStringLiteral("8,1"));
    guitest::click(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(form->Edit2->selectedText(), QStringLiteral("12,5"));

    // A selected text that holds the separator refuses a first ".", a digit replaces it.
    guitest::setNumberLocale("ru_RU.UTF-8");
    guitest::type(window, QStringLiteral("."));
    QCOMPARE(form->Edit2->text(), QStringLiteral("12,5"));
    // The 3 replaces the selected "12,5", which takes the old separator away, so the full stop
    // that follows is accepted and becomes a comma.
    guitest::type(window, QStringLiteral("3."));
    QCOMPARE(form->Edit2->text(), QStringLiteral("3,"));

    // A left click: the caret where the click puts it, nothing selected.
    QTest::mouseClick(form->Edit3, Qt::LeftButton, Qt::NoModifier, QPoint(4, 10));
    QCOMPARE(QApplication::focusWidget(), form->Edit3);
    QVERIFY(!form->Edit3->hasSelectedText());
    QCOMPARE(form->Edit3->cursorPosition(), 0);
}

// The right click opens a popup that would stay open, so a timer looks for it every 5 ms and
// closes it. The selection is checked after that, once the focus is back in the field.
void KeyboardTest::rightClickSelectsAll() {
    auto form = guitest::showForm();
    form->Edit2->setText(QStringLiteral("45"));
    bool menuSeen = false;
    QTimer closer;
    closer.setInterval(5);
    connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuSeen = true;
            popup->close();
        }
    });
    // Closed only once the click is over: closing it between press and release (a slow run
    // lets the timer fire there) is a different user action.
    QTest::mouseClick(form->Edit2, Qt::RightButton, Qt::NoModifier, QPoint(4, 10));
    closer.start();
    // The waiting runs the event loop, which is what lets the timer fire.
    QTRY_VERIFY(menuSeen);
    QTRY_COMPARE(QApplication::focusWidget(), form->Edit2);
    QCOMPARE(form->Edit2->selectedText(), QStringLiteral("45"));
}

void KeyboardTest::returningToTheWindowKeepsCaretAndSelection() {
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    guitest::type(window, QStringLiteral("1234"));
    // Neither the end, where typing left the caret, nor a selection: a select-all or a caret reset
    // on coming back would change one of the two.
    form->Edit1->setCursorPosition(1);
    QWidget other;
    other.setGeometry(0, 0, 50, 50);
    other.show();
    other.activateWindow();
    // The second window must really have become active; otherwise the form would never lose
    // activation and there would be no return to test.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), form->Edit1);
    QVERIFY(!form->Edit1->hasSelectedText());
    QCOMPARE(form->Edit1->cursorPosition(), 1);
}

namespace {

// The pixels of a field painted in a selection's colour, active or inactive.
int selectionPixels(QWidget* field) {
    const QImage image = field->grab().toImage();
    const QPalette palette = field->palette();
    const QRgb active = palette.color(QPalette::Active, QPalette::Highlight).rgb();
    const QRgb inactive = palette.color(QPalette::Inactive, QPalette::Highlight).rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += pixel == active || pixel == inactive;
        }
    }
    return count;
}

}  // namespace

void KeyboardTest::selectionShowsOnlyWithTheFocus() {
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    guitest::type(window, QStringLiteral("120"));
    // Selects from the end back to the start, so the selection comes from the keyboard while the
    // field has the focus.
    guitest::click(window, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(form->Edit1->selectedText(), QStringLiteral("120"));
    QVERIFY2(selectionPixels(form->Edit1) > 20, "a selection with the focus is not painted");

    // Left by Tab: nothing selected is left, nor painted.
    guitest::click(window, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCOMPARE(QApplication::focusWidget(), form->Edit2);
    QVERIFY(!form->Edit1->hasSelectedText());
    QCOMPARE(selectionPixels(form->Edit1), 0);

    // A selection made without the focus (by a screen reader) is kept but shows only once the
    // field has the focus; entered by a click, it keeps it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(form->Edit1);
    // Selects from 1 up to but not including 3, "20" of "120", while Edit2 has the focus.
    accessible->textInterface()->setSelection(0, 1, 3);
    QCOMPARE(form->Edit1->selectedText(), QStringLiteral("20"));
    QCOMPARE(selectionPixels(form->Edit1), 0);
    // Edit3 has had neither text nor focus, so a count other than 0 here would mean that the
    // highlight colour occurs in a plain field as well.
    QCOMPARE(selectionPixels(form->Edit3), 0);
    // Coming back by Shift+Tab is an entry by keyboard; what matters here is that a selection is
    // painted again.
    guitest::click(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form->Edit1);
    QVERIFY(selectionPixels(form->Edit1) > 20);
}

// The rule under test: a full stop or comma goes in as the locale's separator, and is dropped if
// the text already has one that the insertion would not replace. It is tried first by keys, then
// by input method commits.
void KeyboardTest::secondSeparatorRefusedAlsoThroughAnInputMethod() {
    guitest::setNumberLocale("ru_RU.UTF-8");
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    guitest::type(window, QStringLiteral("4,5."));
    QCOMPARE(form->Edit1->text(), QStringLiteral("4,5"));
    // Two Backspaces take away the 5 and the comma. With "4" left, a separator is allowed again.
    guitest::click(window, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    guitest::click(window, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    guitest::type(window, QStringLiteral("."));
    QCOMPARE(form->Edit1->text(), QStringLiteral("4,"));

    // The separator counts wherever it stands, after the caret too.
    struct Row {
        const char* text;
        Qt::Key move;
        QString typed;
        const char* expected;
    };
    // In the fourth row the 1 goes in and the full stop is refused, leaving "1,5". In the last one
    // the first full stop becomes a comma at the start and the second is refused, leaving ",125".
    const Row rows[] = {
        {"12,5", Qt::Key_Home, QStringLiteral("."), "12,5"},
        {"12,5", Qt::Key_Home, QStringLiteral(","), "12,5"},
        {"12,5", Qt::Key_Left, QStringLiteral("."), "12,5"},
        {",5", Qt::Key_Home, QStringLiteral("1."), "1,5"},
        {"125", Qt::Key_Home, QStringLiteral(".."), ",125"},
    };
    for (const Row& row : rows) {
        form->Edit1->setText(QString::fromUtf8(row.text));
        form->Edit1->setFocus();
        // End followed by the row's key puts the caret in a known place and drops a selection,
        // which the typed characters would otherwise replace.
        guitest::click(window, Qt::Key_End);
        guitest::click(window, row.move);
        guitest::type(window, row.typed);
        QVERIFY2(
            form->Edit1->text() == QString::fromUtf8(row.expected),
            qPrintable(QStringLiteral("«%1», %2, «%3»: expected «%4», got «%5»")
                           .arg(QString::fromUtf8(row.text), QKeySequence(row.move).toString(),
                                row.typed, QString::fromUtf8(row.expected), form->Edit1->text())));
    }
    form->Edit1->setText(QStringLiteral("4,"));

    // An input method commits behind the key events' back: each character is filtered too.
    const auto commit = [](QWidget* field, const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(field, &event);
    };
    commit(form->Edit1, QStringLiteral("."));
    QCOMPARE(form->Edit1->text(), QStringLiteral("4,"));
    form->Edit2->setFocus();
    // Filtered character by character: 1, then the first full stop as a comma, 5, the second full
    // stop dropped, 7.
    commit(form->Edit2, QStringLiteral("1.5.7"));
    QCOMPARE(form->Edit2->text(), QStringLiteral("1,57"));
    // A commit before a separator that follows the caret.
    form->Edit2->setCursorPosition(0);
    // The comma after the caret already counts, so the full stop is dropped while 3 and 4 go in
    // before "1,57".
    commit(form->Edit2, QStringLiteral("3.4"));
    QCOMPARE(form->Edit2->text(), QStringLiteral("341,57"));
    form->Edit2->setText(QStringLiteral("1,57"));
    // A carriage return committed by an input method walks the Enter chain and inserts nothing.
    form->Edit3->setText(QStringLiteral("77"));
    commit(form->Edit2, QStringLiteral("\r"));
    QCOMPARE(form->Edit2->text(), QStringLiteral("1,57"));
    QCOMPARE(QApplication::focusWidget(), form->Edit3);

    // A replaced character goes in as typed: replacing the selection, undone by Ctrl+Z.
    QCOMPARE(form->Edit3->selectedText(), QStringLiteral("77"));
    // The selected "77" holds no separator, so the full stop is accepted and its comma takes the
    // place of both digits.
    guitest::type(window, QStringLiteral("."));
    QCOMPARE(form->Edit3->text(), QStringLiteral(","));
    // A single undo must bring "77" back, so turning the full stop into a comma may not leave an
    // extra step in the undo history.
    guitest::click(window, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    QCOMPARE(form->Edit3->text(), QStringLiteral("77"));
}

void KeyboardTest::longPasteKeptWhole() {
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    // Well past the 32767 characters that a QLineEdit accepts by default, so the field must have a
    // higher limit to keep the paste whole.
    const QString text(100000, u'7');
    QApplication::clipboard()->setText(text);
    guitest::click(window, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QCOMPARE(form->Edit1->text().size(), text.size());
    // One more character must still fit, so the pasted length is not the limit either.
    guitest::type(window, QStringLiteral("8"));
    QCOMPARE(form->Edit1->text().size(), text.size() + 1);
}

// The locale changes while the window is open, so the field has to ask for the separator as each
// character comes in rather than remember the one it started with.
void KeyboardTest::separatorFollowsALocaleChange() {
    BoxCloser boxes;
    guitest::setNumberLocale("ru_RU.UTF-8");
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    guitest::type(window, QStringLiteral("1."));
    QCOMPARE(form->Edit1->text(), QStringLiteral("1,"));

    guitest::setNumberLocale("en_US.UTF-8");
    // The field holds the old separator only: "." types the new one.
    guitest::type(window, QStringLiteral(",5"));
    // The comma left from before does not count as a separator now, so the typed comma goes in as
    // a full stop: "1," becomes "1,.5".
    QCOMPARE(form->Edit1->text(), QStringLiteral("1,.5"));
    form->Edit1->setText(QStringLiteral("120"));
    // The calculation must follow the new locale as well, both in reading "45.5" and in writing
    // the cost: 9.6 litres * 45.5 * 2 = 873.6, with a full stop.
    form->Edit2->setText(QStringLiteral("45.5"));
    form->Edit3->setText(QStringLiteral("8"));
    form->Button1->setFocus();
    guitest::enter(window);
    QCOMPARE(form->Label4->text(),
             QStringLiteral("Поездка в город  и обратно обойдется в 873.6 руб."));
    QCOMPARE(boxes.seen().size(), 0u);
}

// Supplies main(), which hands one KeyboardTest object to guitest::run() and returns its result as
// the exit code.
POEZDKA_GUI_TEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
