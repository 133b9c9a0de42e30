// A long text pasted into a field: kept whole, answered like a short one, and, while the caret
// sits in it, no repaints: the field lays out its whole text on every repaint.
#include <QApplication>
#include <QClipboard>
#include <QStyleHints>

#include "gui_test.h"

namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// A distance of 120 after a million leading zeros.
QString longDistance() {
    return QString(1'000'000, u'0') + QStringLiteral("120");
}

void paste(QWindow* window) {
    guitest::click(window, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
}

}  // namespace

class LongPasteTest : public QObject {
    Q_OBJECT

private slots:
    void init() { guitest::setNumberLocale("ru_RU.UTF-8"); }
    void longPasteIsKeptAndAnswered();
    void idleFieldWithALongTextIsNotRepainted();
    void shortTextKeepsTheCaretBlinking();
};

void LongPasteTest::longPasteIsKeptAndAnswered() {
    const QString distance = longDistance();
    QApplication::clipboard()->setText(distance);
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    paste(window);
    QCOMPARE(form->Edit1->text().size(), distance.size());
    QVERIFY(form->Edit1->text() == distance);

    // Typing goes on at the end, Backspace takes it away again.
    guitest::type(window, QStringLiteral("0"));
    QCOMPARE(form->Edit1->text().size(), distance.size() + 1);
    guitest::click(window, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QVERIFY(form->Edit1->text() == distance);

    guitest::enter(window);
    QCOMPARE(QApplication::focusWidget(), form->Edit2);
    guitest::type(window, QStringLiteral("45.5"));
    guitest::enter(window);
    guitest::type(window, QStringLiteral("8"));
    guitest::enter(window);
    QCOMPARE(QApplication::focusWidget(), form->Button1);
    guitest::enter(window);
    QCOMPARE(form->Label4->text(),
             QStringLiteral("Поездка в город  и обратно обойдется в 873,6 руб."));
    QCOMPARE(form->Label5->text(), QStringLiteral("расход топлива составит  19,2 л."));
    QVERIFY(form->Edit1->text() == distance);
}

void LongPasteTest::idleFieldWithALongTextIsNotRepainted() {
    QStyleHints* hints = QGuiApplication::styleHints();
    const int flashTime = hints->cursorFlashTime();
    QVERIFY(flashTime > 0);
    QApplication::clipboard()->setText(longDistance());
    auto form = guitest::showForm();
    paste(form->windowHandle());
    QCOMPARE(hints->cursorFlashTime(), 0);

    PaintCounter paints(form->Edit1);
    QTest::qWait(3 * flashTime / 2);
    QCOMPARE(paints.count, 0);
    QVERIFY(form->Edit1->hasFocus());

    // The other fields blink as before, and so does this one once its text is short again.
    guitest::click(form->windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->Edit2);
    QCOMPARE(hints->cursorFlashTime(), flashTime);
    form->Edit1->setFocus();
    QCOMPARE(hints->cursorFlashTime(), 0);
    form->Edit1->setText(QStringLiteral("120"));
    QCOMPARE(hints->cursorFlashTime(), flashTime);
}

void LongPasteTest::shortTextKeepsTheCaretBlinking() {
    QStyleHints* hints = QGuiApplication::styleHints();
    const int flashTime = hints->cursorFlashTime();
    auto form = guitest::showForm();
    guitest::type(form->windowHandle(), QStringLiteral("120"));
    PaintCounter paints(form->Edit1);
    QTRY_VERIFY_WITH_TIMEOUT(paints.count >= 2, 4 * flashTime);
    QCOMPARE(hints->cursorFlashTime(), flashTime);
}

POEZDKA_GUI_TEST_MAIN(LongPasteTest)
#include "long_paste_test.moc"
