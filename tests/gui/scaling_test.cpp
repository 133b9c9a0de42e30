// Runs on a screen of 120 logical dots per inch (QT_FONT_DPI=120; the program switches Qt's own
// high-DPI scaling off by itself): the designed 11-pixel font grows to round(11 * 120 / 96) = 14
// pixels, whose "0" is 16 pixels high, and the layout scales by 16/13; the window's own size does
// not.
#include <QApplication>
#include <QFontInfo>
#include <QScrollArea>
#include <QScrollBar>

#include "components/application.h"
#include "components/text_metrics.h"
#include "gui_test.h"

class ScalingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { guitest::resetLocale(); }
    void layoutScaledByTheTextHeight();
    void keyboardRoadStillWorks();
};

void ScalingTest::layoutScaledByTheTextHeight() {
    auto form = guitest::showForm();
    QCOMPARE(form->logicalDpiY(), 120);
    QCOMPARE(QFontInfo(form->font()).pixelSize(), 14);
    const int n = components::textHeight(form->font());
    QCOMPARE(n, 16);
    // round(v * 16 / 13), far edges scaled; fields take the font's height + 8.
    const struct {
        QWidget* control;
        QRect expected;
    } rows[] = {
        {form->Edit1, {167, 20, 90, 24}},    {form->Edit2, {522, 20, 90, 24}},
        {form->Edit3, {177, 98, 90, 24}},    {form->CheckBox1, {463, 69, 119, 21}},
        {form->Button1, {482, 177, 93, 31}}, {form->Label3, {20, 98, 141, 31}},
        {form->Label4, {30, 167, 257, 51}},
    };
    for (const auto& row : rows) {
        QVERIFY2(row.control->geometry() == row.expected,
                 qPrintable(QStringLiteral("%1: got %2,%3 %4x%5")
                                .arg(row.control->objectName())
                                .arg(row.control->x())
                                .arg(row.control->y())
                                .arg(row.control->width())
                                .arg(row.control->height())));
    }
    // Auto-sized labels keep their scaled corner and fit their text.
    QCOMPARE(form->Label1->pos(), QPoint(59, 30));
    QCOMPARE(form->Label5->pos(), QPoint(364, 118));
    QCOMPARE(form->Label5->size(),
             components::Label::textExtent(form->font(), form->Label5->text()));
    // The window keeps its designed outer size; the scroll bars show what no longer fits.
    QCOMPARE(form->frameGeometry().size(), QSize(537, 238));
    QCOMPARE(form->scrollArea()->widget()->size(), QSize(612, 218));
    QVERIFY(form->scrollArea()->horizontalScrollBar()->isVisible());
    QVERIFY(form->scrollArea()->verticalScrollBar()->isVisible());
}

void ScalingTest::keyboardRoadStillWorks() {
    guitest::setNumberLocale("ru_RU.UTF-8");
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    guitest::typeRoadOfOneRequest(window);
    QCOMPARE(form->Label5->text(), QStringLiteral("расход топлива составит  19,2 л."));
    QCOMPARE(form->Label5->size(),
             components::Label::textExtent(form->font(), form->Label5->text()));
}

POEZDKA_GUI_TEST_MAIN(ScalingTest)
#include "scaling_test.moc"
