// The window at the resolution the screen reports (QT_FONT_DPI here; Xft.dpi on a desktop), run
// once per resolution: 96, 100 to 103, 120, 144 and 192 dots per inch. No Qt scaling variable
// is set: the program switches Qt's own scaling off itself. The window font follows the resolution,
// the layout follows the font's "0", the outer frame stays, and no caption of a label, the check
// box or the button is cut.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <variant>

#include "calc/trip.h"
#include "components/application.h"
#include "components/text_metrics.h"
#include "gui_test.h"

namespace {

struct Resolution {
    int dpi;
    int fontPixels;
    int n;        // height of "0"
    int stretch;  // per cent of the font's own width: round(100 * (N / 13) / (pixels / 11))
    QRect edit1, edit3, checkBox1, button1, label3, label4;
    bool scrollBars;
};

// The designed window: the 11-pixel font and the layout as drawn.
Resolution designedAt(int dpi) {
    return {dpi,
            11,
            13,
            100,
            {136, 16, 73, 21},
            {144, 80, 73, 21},
            {376, 56, 97, 17},
            {392, 144, 75, 25},
            {16, 80, 115, 25},
            {24, 136, 209, 41},
            false};
}

// left' = round(left * N / 13), width' = round((left + width) * N / 13) - left', fields
// N + 8 high.
// clang-format off
const Resolution resolutions[] = {
    // dpi, px, N, stretch, Edit1, Edit3, CheckBox1, Button1, Label3, Label4, scroll bars
    designedAt(96),
    designedAt(100),
    // 101 to 103: 11 pixels is 8 points there, the size a window gets by default, and stays
    // (scaled, it would be 12).
    designedAt(101), designedAt(102), designedAt(103),
    {120, 14, 16, 97, {167, 20, 90, 24}, {177, 98, 90, 24}, {463, 69, 119, 21},
     {482, 177, 93, 31}, {20, 98, 141, 31}, {30, 167, 257, 51}, true},
    {144, 17, 19, 95, {199, 23, 106, 27}, {210, 117, 107, 27}, {550, 82, 141, 25},
     {573, 210, 110, 37}, {23, 117, 168, 36}, {35, 199, 306, 60}, true},
    {192, 22, 25, 96, {262, 31, 140, 33}, {277, 154, 140, 33}, {723, 108, 187, 32},
     {754, 277, 144, 48}, {31, 154, 221, 48}, {46, 262, 402, 78}, true},
};
// clang-format on

// The window's font as the font system gives it: the designed Liberation Sans, or where that is
// hidden (a font configuration that offers DejaVu Sans alone) a substitute, for which the rows'
// font, layout and stretch do not hold but the rule they follow does.
bool inDesignedFont(const QWidget& form) {
    return QFontInfo(form.font()).family() == QStringLiteral("Liberation Sans");
}

// A designed rectangle (the 96-dpi row's) at N/13, as the form scales it.
QRect scaledRect(const QRect& designed, int n) {
    const auto at = [n](int value) { return qRound(value * n / 13.0); };
    return QRect(at(designed.left()), at(designed.top()),
                 at(designed.left() + designed.width()) - at(designed.left()),
                 at(designed.top() + designed.height()) - at(designed.top()));
}

const Resolution* resolutionOf(const QWidget& form) {
    for (const Resolution& resolution : resolutions) {
        if (resolution.dpi == form.logicalDpiY()) return &resolution;
    }
    return nullptr;
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The road's sentences and the longest the calculation writes.
QStringList costSentences() {
    const char* inputs[][3] = {
        {"120", "45,5", "8"},
        {"-1,23456789012345E-200", "-45,5555", "8"},
        {"-9,99999E150", "9,9999E150", "-1"},
        {"999999999", "99999", "999"},
    };
    QStringList sentences;
    for (const auto& input : inputs) {
        const auto outcome = calc::calculateTrip({input[0], input[1], input[2], true, U','});
        sentences << QString::fromStdString(std::get<calc::TripSentences>(outcome).cost);
    }
    return sentences;
}

}  // namespace

class ResolutionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { guitest::resetLocale(); }
    void startsWithoutWarnings();
    void fontFollowsTheResolution();
    void layoutScaledOuterFrameKept();
    void labelCaptionsWhole();
    void checkBoxCaptionWhole();
    void buttonCaptionWhole();
    void noticeAndReportInTheWindowFont();
};

void ResolutionTest::initTestCase() {
    auto form = guitest::showForm();
    QVERIFY2(resolutionOf(*form) != nullptr,
             qPrintable(QStringLiteral("no row for %1 dpi").arg(form->logicalDpiY())));
    const QFontInfo font(form->font());
    qInfo("at %d dpi, in %s %d px, stretch %d", form->logicalDpiY(), qPrintable(font.family()),
          font.pixelSize(), form->font().stretch());
}

namespace {

QStringList warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) warnings << message;
}

}  // namespace

void ResolutionTest::startsWithoutWarnings() {
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    {
        auto form = guitest::showForm();
        form->grab();
    }
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
}

void ResolutionTest::fontFollowsTheResolution() {
    auto form = guitest::showForm();
    const Resolution& at = *resolutionOf(*form);
    // Qt does not magnify the window on its own.
    QCOMPARE(form->devicePixelRatioF(), 1.0);
    const QFontInfo info(form->font());
    QCOMPARE(info.pixelSize(), at.fontPixels);
    const int stretch = form->font().stretch();
    if (!inDesignedFont(*form)) {
        // DejaVu Sans is wider than the designed font: narrowed, so that the captions keep the
        // room they were designed with (the tests below see that they do).
        QCOMPARE(info.family(), QStringLiteral("DejaVu Sans"));
        QVERIFY2(stretch > 0 && stretch < 100, qPrintable(QString::number(stretch)));
        return;
    }
    QCOMPARE(info.family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(components::textHeight(form->font()), at.n);
    // Narrowed to the layout's ratio where the font grew faster, never widened (0: as the font
    // comes).
    QCOMPARE(stretch == 0 ? 100 : stretch, at.stretch);
}

void ResolutionTest::layoutScaledOuterFrameKept() {
    auto form = guitest::showForm();
    Resolution at = *resolutionOf(*form);
    if (!inDesignedFont(*form)) {
        // Whatever font the font system gives, the layout follows the height of its "0".
        const Resolution& designed = resolutions[0];
        const int n = components::textHeight(form->font());
        const auto field = [n](QRect r) {
            r.setHeight(n + 8);
            return r;
        };
        at.edit1 = field(scaledRect(designed.edit1, n));
        at.edit3 = field(scaledRect(designed.edit3, n));
        at.checkBox1 = scaledRect(designed.checkBox1, n);
        at.button1 = scaledRect(designed.button1, n);
        at.label3 = scaledRect(designed.label3, n);
        at.label4 = scaledRect(designed.label4, n);
        at.scrollBars = n > 13;
    }
    const struct {
        QWidget* control;
        QRect expected;
    } rows[] = {
        {form->Edit1, at.edit1},     {form->Edit3, at.edit3},   {form->CheckBox1, at.checkBox1},
        {form->Button1, at.button1}, {form->Label3, at.label3}, {form->Label4, at.label4},
    };
    for (const auto& row : rows) {
        QVERIFY2(row.control->geometry() == row.expected,
                 qPrintable(row.control->objectName() + QStringLiteral(": expected ") +
                            rectText(row.expected) + QStringLiteral(", got ") +
                            rectText(row.control->geometry())));
    }
    QCOMPARE(form->frameGeometry(), QRect(302, 124, 537, 238));
    QCOMPARE(form->scrollArea()->horizontalScrollBar()->isVisible(), at.scrollBars);
    QCOMPARE(form->scrollArea()->verticalScrollBar()->isVisible(), at.scrollBars);
}

void ResolutionTest::labelCaptionsWhole() {
    auto form = guitest::showForm();
    const QFont font = form->font();
    const QList<QWidget*> controls{form->Label1,    form->Label2, form->Label3, form->Label4,
                                   form->Label5,    form->Edit1,  form->Edit2,  form->Edit3,
                                   form->CheckBox1, form->Button1};

    const auto noOverlap = [&] {
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                         qPrintable(controls[i]->objectName() + QStringLiteral(" at ") +
                                    rectText(controls[i]->geometry()) +
                                    QStringLiteral(" overlaps ") + controls[j]->objectName() +
                                    QStringLiteral(" at ") + rectText(controls[j]->geometry())));
            }
        }
    };
    // The auto-sized labels hold their whole caption and stay clear of their neighbours.
    const auto whole = [&](components::Label* label) {
        const QSize ink = guitest::inked(font, 10000, label->text());
        QVERIFY2(ink.width() <= label->width() && ink.height() <= label->height(),
                 qPrintable(label->objectName() + QStringLiteral(" inks %1x%2 in %3x%4")
                                                      .arg(ink.width())
                                                      .arg(ink.height())
                                                      .arg(label->width())
                                                      .arg(label->height())));
    };
    for (components::Label* label : {form->Label1, form->Label2, form->Label5}) whole(label);
    noOverlap();

    // Label3 keeps its box and wraps where it was designed to: two lines, each as wide as the
    // box allows. The box is lower than two lines (by one pixel at 96 dpi): below the second
    // line's baseline its descenders may be cut off, as the box's bottom edge says.
    QTextLayout layout(form->Label3->text(), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    qreal y = 0;
    qreal lastBaseline = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(form->Label3->width());
        line.setPosition({0, y});
        QVERIFY(line.naturalTextWidth() <= form->Label3->width());
        lines << form->Label3->text().mid(line.textStart(), line.textLength());
        lastBaseline = y + line.ascent();
        y += line.height() + QFontMetrics(font).leading();
    }
    layout.endLayout();
    QCOMPARE(lines, (QStringList{QStringLiteral("Потребление бензина "),
                                 QStringLiteral("(литров на 100 км )")}));
    QVERIFY2(lastBaseline <= form->Label3->height(),
             qPrintable(QStringLiteral("second baseline at %1 in a box %2 high")
                            .arg(lastBaseline)
                            .arg(form->Label3->height())));

    // Label4 holds every cost sentence whole; Label5 fits each fuel sentence.
    for (const QString& sentence : costSentences()) {
        const QSize ink = guitest::inked(font, form->Label4->width(), sentence);
        QVERIFY2(ink.width() <= form->Label4->width() && ink.height() <= form->Label4->height(),
                 qPrintable(QStringLiteral("%1: inks %2x%3 in %4")
                                .arg(sentence)
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(rectText(form->Label4->geometry()))));
    }
    guitest::setNumberLocale("ru_RU.UTF-8");
    form->Edit1->setText(QStringLiteral("999999999"));
    form->Edit2->setText(QStringLiteral("99999"));
    form->Edit3->setText(QStringLiteral("999"));
    form->Button1->setFocus();
    guitest::enter(form->windowHandle());
    QVERIFY(form->Label5->text().startsWith(QStringLiteral("расход топлива составит")));
    whole(form->Label5);
    noOverlap();
}

void ResolutionTest::checkBoxCaptionWhole() {
    auto form = guitest::showForm();
    components::CheckBox* box = form->CheckBox1;
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    const int advance = QFontMetrics(box->font()).horizontalAdvance(box->text());
    QVERIFY2(advance <= room.width() && room.right() < box->width(),
             qPrintable(QStringLiteral("caption %1 wide, room %2 from %3 in a box %4 wide")
                            .arg(advance)
                            .arg(room.width())
                            .arg(room.x())
                            .arg(box->width())));
    // As painted: widening the box shows nothing more of the caption.
    const QRect designed = box->geometry();
    const QImage painted = box->grab().toImage();
    box->resize(designed.width() + 80, designed.height());
    const QImage wide = box->grab().toImage().copy(QRect(QPoint(0, 0), designed.size()));
    box->setGeometry(designed);
    QCOMPARE(painted.size(), designed.size());
    QVERIFY2(painted == wide, "the painted caption is cut at the box's right edge");
    // The indicator and the gap follow the font: 13 and 4 pixels at N = 13.
    const int n = components::textHeight(box->font());
    QCOMPARE(box->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, box), n);
    QCOMPARE(box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box),
             qRound(4.0 * n / 13));
}

void ResolutionTest::buttonCaptionWhole() {
    auto form = guitest::showForm();
    components::Button* button = form->Button1;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QSize ink = guitest::inked(button->font(), 10000, button->text());
    const QFontMetrics metrics(button->font());
    QVERIFY2(metrics.horizontalAdvance(button->text()) + 2 * margin <= contents.width() &&
                 ink.width() <= contents.width() && metrics.height() <= contents.height(),
             qPrintable(QStringLiteral("caption %1x%2 (margin %3) in %4")
                            .arg(metrics.horizontalAdvance(button->text()))
                            .arg(metrics.height())
                            .arg(margin)
                            .arg(rectText(contents))));
    // The fields' text fits their height.
    QVERIFY(metrics.height() + 2 * form->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) <=
            form->Edit1->height());
}

void ResolutionTest::noticeAndReportInTheWindowFont() {
    guitest::setNumberLocale("ru_RU.UTF-8");
    guitest::BoxCloser boxes;
    auto form = guitest::showForm();
    form->Edit1->setText(QStringLiteral("x"));
    form->Button1->setFocus();
    guitest::enter(form->windowHandle());
    QTRY_VERIFY(form->isActiveWindow());
    form->Edit1->setText(QStringLiteral("1E400"));
    form->Edit2->setText(QStringLiteral("45"));
    form->Edit3->setText(QStringLiteral("8"));
    form->Button1->setFocus();
    guitest::enter(form->windowHandle());
    QCOMPARE(boxes.seen().size(), 2u);
    QCOMPARE(boxes.seen()[0].text, QStringLiteral("Ошибка"));
    QCOMPARE(boxes.seen()[1].text, QStringLiteral("Floating point overflow."));
    for (const guitest::Box& box : boxes.seen()) {
        QCOMPARE(QFontInfo(box.font).family(), QFontInfo(form->font()).family());
        QCOMPARE(QFontInfo(box.font).pixelSize(), QFontInfo(form->font()).pixelSize());
    }
}

POEZDKA_GUI_TEST_MAIN(ResolutionTest)
#include "resolution_test.moc"
