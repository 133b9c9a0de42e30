// What a press of the button shows: the two sentences, the notice and the focus after it, the
// overflow report after which the window goes on, and Label5 sized to its sentence.
#include <QApplication>

#include "components/application.h"
#include "gui_test.h"

using guitest::BoxCloser;

namespace {

// Presses the form's button by key or mouse and compares what follows: message boxes, focus, field
// texts and the two result labels. Each test sets up a BoxCloser before it shows its own form,
// fills the three fields, presses, and then reads the boxes recorded so far, so box counts add up
// within one test. Numbers in range give two sentences, rejected texts a notice and a move of the
// focus, an overflow a report that leaves the labels alone. This heading is what Label5 shows
// until a first result replaces it, so finding it means no result was written.
const QString heading = QStringLiteral("Расход топлива в литрах составит:");

// Sets the texts directly instead of typing them, so a test can place texts such as "4,5,5" that
// are not numbers and see how the button deals with them.
void fill(gorid::TForm1& form, const QString& distance, const QString& price,
          const QString& consumption) {
    form.Edit1->setText(distance);
    form.Edit2->setText(price);
    form.Edit3->setText(consumption);
}

}  // namespace

class ResultsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. The rows rely on the comma as
    // decimal separator: "45,5" is a number here and "45.5" is not.
    void init() { guitest::setNumberLocale("ru_RU.UTF-8"); }
    void noticeThenFocusOnTheNamedField_data();
    void noticeThenFocusOnTheNamedField();
    void noticeClosedWithEscape();
    void overflowReportedThenTheWindowGoesOn();
    void overflowFromAMouseClick();
    void label5FollowsItsSentence_data();
    void label5FollowsItsSentence();
};

// The rows show two rules for the focus. With empty fields it goes to the first empty one, so an
// empty price and consumption give Edit2. With all fields filled but one unreadable it goes to
// Edit3, whichever field holds the bad text: a wrong distance or price still expects Edit3.
void ResultsTest::noticeThenFocusOnTheNamedField_data() {
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("consumption");
    QTest::addColumn<QString>("focus");
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "Edit1";
    QTest::newRow("distance empty") << ""
                                    << "45"
                                    << "8"
                                    << "Edit1";
    QTest::newRow("price empty") << "120"
                                 << ""
                                 << "8"
                                 << "Edit2";
    QTest::newRow("price and consumption empty") << "120"
                                                 << ""
                                                 << ""
                                                 << "Edit2";
    QTest::newRow("consumption empty") << "120"
                                       << "45"
                                       << ""
                                       << "Edit3";
    QTest::newRow("distance not a number") << "12а"
                                           << "45"
                                           << "8"
                                           << "Edit3";
    QTest::newRow("price with a full stop") << "120"
                                            << "45.5"
                                            << "8"
                                            << "Edit3";
    QTest::newRow("two separators") << "120"
                                    << "4,5,5"
                                    << "8"
                                    << "Edit3";
}

void ResultsTest::noticeThenFocusOnTheNamedField() {
    QFETCH(QString, distance);
    QFETCH(QString, price);
    QFETCH(QString, consumption);
    QFETCH(QString, focus);
    BoxCloser boxes;
    auto form = guitest::showForm();
    fill(*form, distance, price, consumption);
    // The button must hold the focus so that the key presses it. It also means that a field
    // focused afterwards got there through the press.
    form->Button1->setFocus();
    guitest::enter(form->windowHandle());

    // There is no wait here: the box must have been shown, recorded and closed by the time the key
    // press returns. A wrong count ends the test before the index below is used.
    QCOMPARE(boxes.seen().size(), 1u);
    const guitest::Box& notice = boxes.seen()[0];
    QCOMPARE(notice.title, QStringLiteral("Поездка в город"));
    QCOMPARE(notice.text, QStringLiteral("Ошибка"));
    QCOMPARE(notice.icon, QMessageBox::NoIcon);
    QCOMPARE(notice.buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(notice.okIsDefault);
    QVERIFY(notice.okIsEscape);
    // The sum of both offsets may reach 2 pixels, which leaves room for rounding when sizes are
    // halved: 1,1 passes and 2,1 fails.
    QVERIFY2(notice.centreOffset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off centre by %1,%2")
                            .arg(notice.centreOffset.x())
                            .arg(notice.centreOffset.y())));

    // The window system hands activation back some time after the box closes, so this polls. Until
    // then focusWidget() may be null, and the next line dereferences it.
    QTRY_VERIFY(form->isActiveWindow());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    auto* field = qobject_cast<components::Edit*>(QApplication::focusWidget());
    // The whole text has to be selected, so that typing replaces it. For an empty field both sides
    // are empty.
    QCOMPARE(field->selectedText(), field->text());
    // A rejected press leaves the labels as they were at the start and, as checked next, the three
    // texts as they were entered.
    QCOMPARE(form->Label4->text(), QString());
    QCOMPARE(form->Label5->text(), heading);
    QCOMPARE(form->Edit1->text(), distance);
    QCOMPARE(form->Edit2->text(), price);
    QCOMPARE(form->Edit3->text(), consumption);
}

// Escape has to act like the OK button: the focus still moves on. The price "x" is the unreadable
// text, yet Edit3 gets the focus and its "8" is selected.
void ResultsTest::noticeClosedWithEscape() {
    BoxCloser boxes(Qt::Key_Escape);
    auto form = guitest::showForm();
    fill(*form, QStringLiteral("120"), QStringLiteral("x"), QStringLiteral("8"));
    form->Button1->setFocus();
    guitest::enter(form->windowHandle());
    QCOMPARE(boxes.seen().size(), 1u);
    QTRY_COMPARE(QApplication::focusWidget(), form->Edit3);
    QCOMPARE(form->Edit3->selectedText(), QStringLiteral("8"));
}

void ResultsTest::overflowReportedThenTheWindowGoesOn() {
    BoxCloser boxes;
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    // 1E400 is beyond the largest double, about 1.8E308, so this overflow already arises from the
    // distance text itself.
    fill(*form, QStringLiteral("1E400"), QStringLiteral("45"), QStringLiteral("8"));
    form->Button1->setFocus();
    guitest::enter(window);

    QCOMPARE(boxes.seen().size(), 1u);
    const guitest::Box& report = boxes.seen()[0];
    QCOMPARE(report.title, QStringLiteral("Поездка в город"));
    QCOMPARE(report.text, QStringLiteral("Floating point overflow."));
    // The critical icon tells this report from the notice about rejected fields, which has no icon
    // under the same title.
    QCOMPARE(report.icon, QMessageBox::Critical);
    QCOMPARE(report.buttons, QStringList{QStringLiteral("OK")});
    QTRY_VERIFY(form->isActiveWindow());
    // Unlike a rejection, an overflow leaves the focus on the button, so the presses below need no
    // new setFocus().
    QCOMPARE(QApplication::focusWidget(), form->Button1);
    // The press was interrupted by an error; the button must not stay drawn as pressed.
    QVERIFY(!form->Button1->isDown());
    QCOMPARE(form->Label4->text(), QString());
    QCOMPARE(form->Label5->text(), heading);
    QCOMPARE(form->Edit1->text(), QStringLiteral("1E400"));

    // A result too large for a double overflows after the texts were read.
    fill(*form, QStringLiteral("1E300"), QStringLiteral("1E300"), QStringLiteral("1E10"));
    guitest::enter(window);
    // The closer keeps counting through the whole test, so this is the second report, not two from
    // one press.
    QCOMPARE(boxes.seen().size(), 2u);
    QCOMPARE(boxes.seen()[1].text, QStringLiteral("Floating point overflow."));
    QCOMPARE(form->Label4->text(), QString());

    fill(*form, QStringLiteral("120"), QStringLiteral("45,5"), QStringLiteral("8"));
    // The key is sent only once the form is active again after the second report.
    QTRY_VERIFY(form->isActiveWindow());
    guitest::enter(window);
    QCOMPARE(boxes.seen().size(), 2u);
    // 120 km at 8 litres per 100 km is 9,6 litres one way and 19,2 both ways; at 45,5 a litre that
    // costs 873,6. The test never ticks CheckBox1, so the form starts with the return trip chosen.
    QCOMPARE(form->Label4->text(),
             QStringLiteral("Поездка в город  и обратно обойдется в 873,6 руб."));
    QCOMPARE(form->Label5->text(), QStringLiteral("расход топлива составит  19,2 л."));

    // Ticked, the cost doubles within range and the fuel beyond it: the sentences shown stay.
    fill(*form, QStringLiteral("1E308"), QStringLiteral("0,1"), QStringLiteral("100"));
    // One way takes 1E308 litres, and twice that exceeds the double range, while the cost only
    // goes from 1E307 to 2E307.
    guitest::enter(window);
    QCOMPARE(boxes.seen().size(), 3u);
    QCOMPARE(boxes.seen()[2].text, QStringLiteral("Floating point overflow."));
    QTRY_VERIFY(form->isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), form->Button1);
    // Neither label may change, although the cost alone could have been shown: both sentences
    // appear together or not at all.
    QCOMPARE(form->Label4->text(),
             QStringLiteral("Поездка в город  и обратно обойдется в 873,6 руб."));
    QCOMPARE(form->Label5->text(), QStringLiteral("расход топлива составит  19,2 л."));
}

void ResultsTest::overflowFromAMouseClick() {
    BoxCloser boxes;
    auto form = guitest::showForm();
    // This time the consumption is the text beyond the double range, and the press arrives as a
    // mouse press and release instead of a key.
    fill(*form, QStringLiteral("120"), QStringLiteral("45,5"), QStringLiteral("1E400"));
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(boxes.seen().size(), 1u);
    QCOMPARE(boxes.seen()[0].text, QStringLiteral("Floating point overflow."));
    QTRY_VERIFY(form->isActiveWindow());
    QVERIFY(!form->Button1->isDown());
    QCOMPARE(form->Label4->text(), QString());

    // Only the consumption is replaced; the distance and price must have survived the error for
    // the sentences below to come out.
    form->Edit3->setText(QStringLiteral("8"));
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(boxes.seen().size(), 1u);
    QCOMPARE(form->Label4->text(),
             QStringLiteral("Поездка в город  и обратно обойдется в 873,6 руб."));
    QCOMPARE(form->Label5->text(), QStringLiteral("расход топлива составит  19,2 л."));
}

void ResultsTest::label5FollowsItsSentence_data() {
    QTest::addColumn<QString>("distance");
    QTest::addColumn<bool>("returnTrip");
    QTest::addColumn<QString>("fuel");
    // One way, 1 km at 8 litres per 100 km is 0,08 litres.
    QTest::newRow("short") << "1" << false << "расход топлива составит  0,08 л.";
    // Both ways the factor is 2 * 8 / 100 = 0,16, which gives -1,9753...E-201, shown with four
    // significant digits. A negative distance is accepted, and the exponent makes the sentence
    // longer.
    QTest::newRow("long") << "-1,23456789012345E-200" << true
                          << "расход топлива составит  -1,975E-201 л.";
}

void ResultsTest::label5FollowsItsSentence() {
    QFETCH(QString, distance);
    QFETCH(bool, returnTrip);
    QFETCH(QString, fuel);
    BoxCloser boxes;
    auto form = guitest::showForm();
    fill(*form, distance, QStringLiteral("45"), QStringLiteral("8"));
    form->CheckBox1->setChecked(returnTrip);
    form->Button1->setFocus();
    guitest::enter(form->windowHandle());
    QCOMPARE(form->Label5->text(), fuel);
    const QSize extent = components::Label::textExtent(form->font(), fuel);
    // The top left corner stays at 296,96 while the size follows the text, so the label grows and
    // shrinks to the right only.
    QCOMPARE(form->Label5->geometry(), QRect(QPoint(296, 96), extent));
    QCOMPARE(extent.height(), 13);
    // Resized from the heading it showed at start.
    QVERIFY(extent.width() != components::Label::textExtent(
                                  form->font(), QStringLiteral("Расход топлива в литрах составит:"))
                                  .width());
    // The closer is there so that an unexpected box would be counted here.
    QCOMPARE(boxes.seen().size(), 0u);
}

POEZDKA_GUI_TEST_MAIN(ResultsTest)
#include "results_test.moc"
