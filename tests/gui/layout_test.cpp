// The window as designed: the window font, every control's place, nothing clipped or
// overlapping, and the scroll bars with the scroll-into-view rule; in every language, also
// those written right to left.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <cstdlib>

#include "calc/trip.h"
#include "components/application.h"
#include "components/text_metrics.h"
#include "gui_test.h"

using guitest::inked;
using guitest::lineCount;

namespace {

// A control's place in client-area pixels, looked up by its object name. For autoSized labels only
// the position must match exactly: the tests take the expected size from the font and use the
// width here as an approximate target.
struct Designed {
    const char* name;
    QRect rect;
    bool autoSized;
};

// The outermost edges here fix the scrollable extent: Edit2 ends at 424 + 73 = 497 and Label4 at
// 136 + 41 = 177. The scroll tests below repeat those sums and some of these positions as plain
// numbers, so a control moved here must be changed there too.
const Designed designed[] = {
    {"Label1", {48, 24, 80, 13}, true},      {"Label2", {288, 24, 125, 13}, true},
    {"Label3", {16, 80, 115, 25}, false},    {"Label4", {24, 136, 209, 41}, false},
    {"Label5", {296, 96, 178, 13}, true},    {"Edit1", {136, 16, 73, 21}, false},
    {"Edit2", {424, 16, 73, 21}, false},     {"Edit3", {144, 80, 73, 21}, false},
    {"CheckBox1", {376, 56, 97, 17}, false}, {"Button1", {392, 144, 75, 25}, false},
};

}  // namespace

// Qt Test runs the private slots in the order declared and feeds a slot once per row from its
// namesake ending in _data. Each test that needs the window makes its own through showForm, so no
// focus, text or scroll position carries over from one test to the next.
class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void windowFontIsTheDesignedSize();
    void controlsAtTheirDesignedPlaces();
    void initialState();
    void iconsOfSixteenColours_data();
    void iconsOfSixteenColours();
    void nothingClippedNothingOverlapping();
    void longestSentencesReadableInLabel4();
    void scrollBarsBelowTheControlsExtent_data();
    void scrollBarsBelowTheControlsExtent();
    void focusedControlScrolledExactlyIntoView();
};

void LayoutTest::windowFontIsTheDesignedSize() {
    auto form = guitest::showForm();
    // QFontInfo tells which font was really matched, not which was asked for, so a machine without
    // the family fails here and not only through puzzling widths in the other tests.
    const QFontInfo info(form->font());
    QCOMPARE(info.family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(info.pixelSize(), 11);
    QCOMPARE(components::textHeight(form->font()), 13);
    QCOMPARE(form->Edit1->font(), form->font());
}

void LayoutTest::controlsAtTheirDesignedPlaces() {
    auto form = guitest::showForm();
    for (const Designed& control : designed) {
        auto* widget = form->findChild<QWidget*>(QString::fromLatin1(control.name));
        QVERIFY2(widget != nullptr, control.name);
        QRect expected = control.rect;
        if (control.autoSized) {
            auto* label = qobject_cast<components::Label*>(widget);
            // The expected size comes from the label's current text and the window font, so this
            // pass checks that the label sized itself to its text. The loop at the end of the test
            // holds the result against the designed width.
            expected.setSize(components::Label::textExtent(form->font(), label->text()));
        }
        // The place in the window's client area, whichever widgets lie between.
        const QRect got(widget->mapTo(form.get(), QPoint(0, 0)), widget->size());
        QVERIFY2(got == expected,
                 qPrintable(QStringLiteral("%1: expected %2,%3 %4x%5, got %6,%7 %8x%9")
                                .arg(QString::fromLatin1(control.name))
                                .arg(expected.x())
                                .arg(expected.y())
                                .arg(expected.width())
                                .arg(expected.height())
                                .arg(got.x())
                                .arg(got.y())
                                .arg(got.width())
                                .arg(got.height())));
    }
    // The check box's box left of its caption.
    QStyleOptionButton box;
    // initFrom copies the general widget state, such as the rectangle, font metrics and direction,
    // but not the caption, which has to be set by hand before the style is asked for the two
    // parts.
    box.initFrom(form->CheckBox1);
    box.text = form->CheckBox1->text();
    const QRect indicator = form->CheckBox1->style()->subElementRect(QStyle::SE_CheckBoxIndicator,
                                                                     &box, form->CheckBox1);
    const QRect caption = form->CheckBox1->style()->subElementRect(QStyle::SE_CheckBoxContents,
                                                                   &box, form->CheckBox1);
    // QRect::right() is the last column inside the rectangle, so the strict comparison means that
    // box and caption share no column.
    QVERIFY2(indicator.right() < caption.left(),
             qPrintable(QStringLiteral("box at x %1..%2, caption at x %3..%4")
                            .arg(indicator.left())
                            .arg(indicator.right())
                            .arg(caption.left())
                            .arg(caption.right())));
    // The auto-sized captions come within a few pixels of their designed widths (the exact
    // width is the font's, and changes with its releases); their height is the line's.
    for (const Designed& control : designed) {
        if (!control.autoSized) continue;
        auto* label = form->findChild<QWidget*>(QString::fromLatin1(control.name));
        // Label1, for example, is designed 80 wide and passes from 76 to 84.
        QVERIFY2(std::abs(label->width() - control.rect.width()) <= 4,
                 qPrintable(QStringLiteral("%1: designed width %2, got %3")
                                .arg(QString::fromLatin1(control.name))
                                .arg(control.rect.width())
                                .arg(label->width())));
        QCOMPARE(label->height(), 13);
    }
}

void LayoutTest::initialState() {
    auto form = guitest::showForm();
    QCOMPARE(form->windowTitle(), QStringLiteral("Поездка в город"));
    // focusWidget is null while the application has no active window, so this also depends on the
    // activation that showForm waits for.
    QCOMPARE(QApplication::focusWidget(), form->Edit1);
    for (auto* field : {form->Edit1, form->Edit2, form->Edit3}) QCOMPARE(field->text(), QString());
    QCOMPARE(form->Edit1->tag(), 1);
    QCOMPARE(form->Edit2->tag(), 2);
    QCOMPARE(form->Edit3->tag(), 3);
    QVERIFY(form->CheckBox1->isChecked());
    QVERIFY(!form->CheckBox1->isTristate());
    QCOMPARE(form->CheckBox1->text(), QStringLiteral("туда и обратно"));
    QCOMPARE(form->Button1->text(), QStringLiteral("Вычислить"));
    QCOMPARE(form->Label1->text(), QStringLiteral("Расстояние, км"));
    QCOMPARE(form->Label2->text(), QStringLiteral("Цена бензина (руб/литр)"));
    QCOMPARE(form->Label3->text(), QStringLiteral("Потребление бензина (литров на 100 км )"));
    QCOMPARE(form->Label4->text(), QString());
    QCOMPARE(form->Label5->text(), QStringLiteral("Расход топлива в литрах составит:"));
    QCOMPARE(form->Label1->buddy(), form->Edit1);
    QCOMPARE(form->Label2->buddy(), form->Edit2);
    QCOMPARE(form->Label3->buddy(), form->Edit3);
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(form->windowIcon().availableSizes().contains(QSize(16, 16)));
    QVERIFY(form->windowIcon().availableSizes().contains(QSize(32, 32)));
    // Both bars are asked only after the form is shown, since isVisible is false for any child of
    // a hidden window and would prove nothing.
    QVERIFY(!form->scrollArea()->horizontalScrollBar()->isVisible());
    QVERIFY(!form->scrollArea()->verticalScrollBar()->isVisible());
}

// The column names and types must match the QFETCH lines of the test. The size is given separately
// from the path so that the picture is checked against it.
void LayoutTest::iconsOfSixteenColours_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    QTest::newRow("32") << QStringLiteral(":/icons/poezdka-32.png") << 32;
    QTest::newRow("16") << QStringLiteral(":/icons/poezdka-16.png") << 16;
}

// The window's icons: a palette of 16 entries at most, one of them fully transparent, every
// other pixel opaque; the star's colours cover the middle.
void LayoutTest::iconsOfSixteenColours() {
    QFETCH(QString, path);
    QFETCH(int, size);
    const QImage image(path);
    // A resource that fails to load gives a null image of size 0 by 0, so the test stops here
    // before it reads any pixel.
    QCOMPARE(image.size(), QSize(size, size));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    // colorCount is 0 for an image without a palette and would pass this bound; the format check
    // before it rules that out.
    QVERIFY2(image.colorCount() <= 16, qPrintable(QString::number(image.colorCount())));
    QSet<QRgb> opaque;
    // Counted to be held against a quarter of the picture: more than 256 of 1024 pixels at size
    // 32, more than 64 of 256 at size 16.
    int transparent = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = image.pixel(x, y);
            QVERIFY2(
                qAlpha(pixel) == 0 || qAlpha(pixel) == 255,
                qPrintable(QStringLiteral("alpha %1 at %2,%3").arg(qAlpha(pixel)).arg(x).arg(y)));
            if (qAlpha(pixel) == 0) {
                ++transparent;
            } else {
                opaque.insert(pixel);
            }
        }
    }
    // Counts the colours really used by opaque pixels, not the palette entries. The lower bound
    // keeps a one-coloured shape from passing.
    QVERIFY2(opaque.size() >= 2 && opaque.size() <= 16, qPrintable(QString::number(opaque.size())));
    // A star: transparent corners, a yellow middle.
    QVERIFY(transparent > size * size / 4);
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)}) {
        QCOMPARE(qAlpha(image.pixel(corner)), 0);
    }
    const QColor middle = QColor::fromRgba(image.pixel(size / 2, size / 2));
    // High red and green with low blue make yellow; the bounds leave room for different shades of
    // it.
    QVERIFY2(middle.red() > 200 && middle.green() > 180 && middle.blue() < 80,
             qPrintable(middle.name()));
}

void LayoutTest::nothingClippedNothingOverlapping() {
    auto form = guitest::showForm();
    const QFont font = form->font();
    const QFontMetrics metrics(font);
    QList<QWidget*> controls;
    for (const Designed& control : designed) {
        controls << form->findChild<QWidget*>(QString::fromLatin1(control.name));
    }
    // Starting j at i + 1 compares each pair once and no control with itself: ten controls give 45
    // pairs.
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            // geometry() is in the parent's coordinates, so the comparison holds only for controls
            // that share one parent. Rectangles that merely touch do not intersect.
            QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                     qPrintable(controls[i]->objectName() + QStringLiteral(" overlaps ") +
                                controls[j]->objectName()));
        }
    }
    // Label3: two lines inside its box.
    QCOMPARE(lineCount(font, form->Label3->width(), form->Label3->text()), 2);
    // Two lines of the 13-pixel text height make 26, one more than Label3's 25, so line heights
    // alone would not show a fit. The ink is measured instead.
    const QSize label3 = inked(font, form->Label3->width(), form->Label3->text());
    QVERIFY2(
        label3.height() <= form->Label3->height() && label3.width() <= form->Label3->width(),
        qPrintable(QStringLiteral("Label3 inks %1x%2").arg(label3.width()).arg(label3.height())));

    // The check box's caption fits the room its style leaves right of the box.
    QStyleOptionButton box;
    box.initFrom(form->CheckBox1);
    box.text = form->CheckBox1->text();
    const QRect caption = form->CheckBox1->style()->subElementRect(QStyle::SE_CheckBoxContents,
                                                                   &box, form->CheckBox1);
    // The width of 1000 keeps the caption from wrapping. Ink and advance are both checked because
    // they can differ: the advance includes the blank space around the glyphs, while ink may reach
    // past it.
    QVERIFY2(inked(font, 1000, box.text).width() <= caption.width() &&
                 metrics.horizontalAdvance(box.text) <= caption.width() &&
                 caption.right() < form->CheckBox1->width(),
             qPrintable(QStringLiteral("caption room %1, text %2")
                            .arg(caption.width())
                            .arg(metrics.horizontalAdvance(box.text))));
    QVERIFY(metrics.height() <= form->CheckBox1->height());
    QStyleOptionButton option;
    option.initFrom(form->Button1);
    // The style's margin is counted twice below, once for each side of the caption.
    const int margin = form->Button1->style()->pixelMetric(QStyle::PM_ButtonMargin, &option);
    QVERIFY(metrics.horizontalAdvance(form->Button1->text()) + 2 * margin <=
            form->Button1->width());
    // The fields' text fits their height.
    QVERIFY(metrics.height() + 2 * form->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) <=
            form->Edit1->height());
}

void LayoutTest::longestSentencesReadableInLabel4() {
    auto form = guitest::showForm();
    // Each row holds the three input texts in the order calculateTrip takes them. Their decimal
    // separator is the comma passed as its last argument.
    const char* inputs[][3] = {
        {"-1,23456789012345E-200", "-45,5555", "8"},
        {"-9,99999E150", "9,9999E150", "-1"},
        {"999999999", "99999", "999"},
        {"-0,000123456", "45,5", "8,25"},
    };
    for (const auto& input : inputs) {
        const auto outcome = calc::calculateTrip({input[0], input[1], input[2], true, U','});
        // std::get throws if the outcome holds another alternative, so a row added here must be
        // input that calculateTrip answers with sentences.
        const auto& sentences = std::get<calc::TripSentences>(outcome);
        const QString cost = QString::fromStdString(sentences.cost);
        // The cost sentence is only measured at Label4's width, not put into the label; the
        // label's fixed size is the limit it must meet.
        const QSize needed = inked(form->font(), form->Label4->width(), cost);
        QVERIFY2(
            needed.height() <= form->Label4->height() && needed.width() <= form->Label4->width(),
            qPrintable(QStringLiteral("%1: needs %2x%3")
                           .arg(cost)
                           .arg(needed.width())
                           .arg(needed.height())));
        const QString fuel = QString::fromStdString(sentences.fuel);
        // The caption must be set before the checks below, which expect the label to have grown to
        // the new text in width while staying one line high. The last of them measures ink
        // separately, so an extent that came out too small would be noticed.
        form->Label5->setCaption(fuel);
        QCOMPARE(form->Label5->height(), 13);
        QCOMPARE(form->Label5->width(), components::Label::textExtent(form->font(), fuel).width());
        QVERIFY(inked(form->font(), 1000, fuel).width() <= form->Label5->width());
    }
}

// 497 by 177 is exactly the controls' extent and must show no bar. The rows one pixel short leave
// plenty of room in the other direction, because a bar takes space itself: at 496 by 177 the
// horizontal bar would cover part of the height and could bring up the vertical one.
void LayoutTest::scrollBarsBelowTheControlsExtent_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("designed extent") << QSize(497, 177) << false << false;
    QTest::newRow("one pixel narrower") << QSize(496, 300) << true << false;
    QTest::newRow("one pixel lower") << QSize(600, 176) << false << true;
    QTest::newRow("both") << QSize(300, 120) << true << true;
    QTest::newRow("maximised") << QSize(1200, 700) << false << false;
}

void LayoutTest::scrollBarsBelowTheControlsExtent() {
    QFETCH(QSize, client);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    auto form = guitest::showForm();
    guitest::resizeClient(*form, client.width(), client.height());
    QCOMPARE(form->scrollArea()->horizontalScrollBar()->isVisible(), horizontal);
    QCOMPARE(form->scrollArea()->verticalScrollBar()->isVisible(), vertical);
    // The controls never move with the window.
    QCOMPARE(form->Edit2->mapTo(form.get(), QPoint(0, 0)), QPoint(424, 16));
    // mapTo includes any scroll offset, so these two checks also show that resizing left the view
    // at its origin, even in the row with both bars.
    QCOMPARE(form->Label4->mapTo(form.get(), QPoint(0, 0)), QPoint(24, 136));
}

void LayoutTest::focusedControlScrolledExactlyIntoView() {
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    guitest::resizeClient(*form, 200, 100);
    QScrollBar* h = form->scrollArea()->horizontalScrollBar();
    QScrollBar* v = form->scrollArea()->verticalScrollBar();
    // Read after the resize, since the bars can take room out of the 200 by 100 client area. The
    // expected offsets below are worked out from this size and so do not depend on how thick the
    // style draws the bars.
    const QSize view = form->scrollArea()->viewport()->size();
    // Edit1 ends at 136 + 73 = 209, beyond a client area 200 wide, yet the offset stays 0: a
    // resize does not scroll to the focused control, only a change of focus does.
    QCOMPARE(h->value(), 0);
    QCOMPARE(v->value(), 0);

    // One focus change: how it is made, the control that must receive it, and the scroll offsets
    // expected afterwards.
    struct Step {
        const char* how;
        QWidget* to;
        int h;
        int v;
    };
    // Each step starts from the focus and offsets the step before left, so the order matters. With
    // a view 185 wide, Tab to Edit2 scrolls to 497 - 185 = 312; Edit1 at 136 then lies to the
    // left, so Backtab scrolls back to 136. A direction in which the control is already in view
    // keeps its offset: both Enter steps leave the vertical one at 16.
    const Step steps[] = {
        // Edit2's right edge meets the right border.
        {"Tab", form->Edit2, 497 - view.width(), 0},
        // Edit1's left edge lay left of the view: it meets the left border.
        {"Backtab", form->Edit1, 136, 0},
        // Right and bottom edges meet the right and bottom borders.
        {"setFocus", form->Button1, 467 - view.width(), 169 - view.height()},
        // Down arrow on the button wraps to Edit1: left and top edges meet the borders.
        {"Down", form->Edit1, 136, 16},
        {"Enter", form->Edit2, 497 - view.width(), 16},
        {"Enter", form->Edit3, 144, 16},
    };
    for (const Step& step : steps) {
        const QString how = QString::fromLatin1(step.how);
        if (how == QLatin1String("Tab")) guitest::click(window, Qt::Key_Tab);
        if (how == QLatin1String("Backtab"))
            guitest::click(window, Qt::Key_Backtab, Qt::ShiftModifier);
        // Focus given by the program must scroll just as focus moved by a key does.
        if (how == QLatin1String("setFocus")) step.to->setFocus();
        if (how == QLatin1String("Down")) guitest::click(window, Qt::Key_Down);
        if (how == QLatin1String("Enter")) guitest::enter(window);
        // Focus is checked before the offsets, so a key that went to the wrong control is not
        // reported as a scrolling error.
        QCOMPARE(QApplication::focusWidget(), step.to);
        QVERIFY2(h->value() == step.h && v->value() == step.v,
                 qPrintable(QStringLiteral("%1 to %2: expected %3,%4 got %5,%6")
                                .arg(how, step.to->objectName())
                                .arg(step.h)
                                .arg(step.v)
                                .arg(h->value())
                                .arg(v->value())));
    }

    // A control wider than the view: its left edge meets the left border.
    guitest::resizeClient(*form, 60, 100);
    // The last step left the focus on Edit3, so going back one control reaches Edit2, whose 73
    // pixels cannot fit a client area 60 wide.
    guitest::click(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form->Edit2);
    // 424 is Edit2's left edge. Aligning the right edge would give at least 497 - 60 = 437 and
    // hide the start of the field.
    QCOMPARE(h->value(), 424);
}

// Supplies main, which makes one LayoutTest and hands it to guitest::run. The moc include after it
// is needed because the Q_OBJECT class is defined in this source file and not in a header.
POEZDKA_GUI_TEST_MAIN(LayoutTest)
#include "layout_test.moc"
