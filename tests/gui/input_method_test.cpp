// A field as an input method sees it: the text being composed is shown at the caret but is not
// the field's text until committed; a commit may replace text around the caret or set the
// selection; what the field tells of the text around the caret stays a bounded stretch however
// long the text, with positions that agree with the field's own.
#include <QApplication>
#include <QInputMethodEvent>
#include <QTextCharFormat>

#include "component_test.h"
#include "components/application.h"
#include "components/edit.h"
#include "components/form.h"

// Each test builds its own FieldForm and sends events straight to its edit field, so no real input
// method or key press takes part.
class InputMethodTest : public QObject {
    Q_OBJECT

private slots:
    void composedTextShownButNotTakenUntilCommitted();
    void commitReplacesAroundTheCaret_data();
    void commitReplacesAroundTheCaret();
    void surroundingTextIsABoundedStretchThatAgrees_data();
    void surroundingTextIsABoundedStretchThatAgrees();
};

namespace {

const QString kTitle = QStringLiteral("Проба ввода");

// Sends one input method event synchronously, so the caller can check the field on the next line.
// The replacement start counts from the caret: -2 with length 2 means the two characters before
// it. An empty preedit leaves nothing being composed.
void send(QWidget* field, const QString& preedit, const QString& commit, int replacementStart = 0,
          int replacementLength = 0, const QList<QInputMethodEvent::Attribute>& attributes = {}) {
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit, replacementStart, replacementLength);
    QApplication::sendEvent(field, &event);
}

// The field writes its answer into the event while sendEvent() runs. A query left unanswered comes
// back as an invalid QVariant, which reads as an empty string or 0.
QVariant query(QWidget* field, Qt::InputMethodQuery what) {
    QInputMethodQueryEvent event(what);
    QApplication::sendEvent(field, &event);
    return event.value(what);
}

// The number of pixels that differ between two pictures of the same size.
int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

}  // namespace

void InputMethodTest::composedTextShownButNotTakenUntilCommitted() {
    guitest::FieldForm form;
    components::Edit* field = form.edit;
    field->setText(QStringLiteral("12"));
    field->setCursorPosition(1);
    // The reference picture: text "12" with the caret at 1. The last comparison restores exactly
    // this state.
    const QImage before = field->grab().toImage();

    QTextCharFormat underline;
    underline.setFontUnderline(true);
    // Composes three underlined characters with a visible caret after the third, and commits
    // nothing.
    send(field, QStringLiteral("ЖЖЖ"), QString(), 0, 0,
         {{QInputMethodEvent::TextFormat, 0, 3, underline}, {QInputMethodEvent::Cursor, 3, 1, {}}});
    QCOMPARE(field->text(), QStringLiteral("12"));
    QCOMPARE(field->cursorPosition(), 1);
    const QImage composing = field->grab().toImage();
    QVERIFY2(differingPixels(before, composing) > 20, "the composed text is not drawn");

    // Committed: the composed text goes in at the caret, and the picture is of the text alone.
    send(field, QString(), QStringLiteral("Ж"));
    QCOMPARE(field->text(), QStringLiteral("1Ж2"));
    QCOMPARE(field->cursorPosition(), 2);
    // Sends an empty event and then puts back the first text and caret, so a leftover of the
    // composed text would be the difference between the two pictures.
    send(field, QString(), QString());
    field->setText(QStringLiteral("12"));
    field->setCursorPosition(1);
    QCOMPARE(differingPixels(before, field->grab().toImage()), 0);
}

// The replaced range is caret + start, for the given length, cut to the text. From "12345" with
// the caret at 3, -2 and 2 take out "23", giving "1x45" with the caret after the x. From "12" with
// the caret at 1, -5 and 6 span -4 to 2, which is cut to the whole text.
void InputMethodTest::commitReplacesAroundTheCaret_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<int>("replacementStart");
    QTest::addColumn<int>("replacementLength");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");
    QTest::newRow("plain commit") << "120" << 3 << "5" << 0 << 0 << "1205" << 4;
    QTest::newRow("the two before the caret") << "12345" << 3 << "x" << -2 << 2 << "1x45" << 2;
    QTest::newRow("the one after the caret") << "12345" << 3 << "y" << 0 << 1 << "123y5" << 4;
    QTest::newRow("nothing committed, one taken") << "12345" << 3 << "" << -1 << 1 << "1245" << 2;
    QTest::newRow("reaching before the start") << "12" << 1 << "z" << -5 << 6 << "z" << 1;
    QTest::newRow("reaching past the end") << "12" << 1 << "w" << 0 << 100 << "1w" << 2;
}

void InputMethodTest::commitReplacesAroundTheCaret() {
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, commit);
    QFETCH(int, replacementStart);
    QFETCH(int, replacementLength);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);
    guitest::FieldForm form;
    form.edit->setText(text);
    form.edit->setCursorPosition(cursor);
    send(form.edit, QString(), commit, replacementStart, replacementLength);
    QCOMPARE(form.edit->text(), expected);
    QCOMPARE(form.edit->cursorPosition(), expectedCursor);
}

// The 11-character text may be handed over whole; the million-character ones must be cut, with the
// caret at either edge and in the middle.
void InputMethodTest::surroundingTextIsABoundedStretchThatAgrees_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("cursor");
    QTest::newRow("short") << 11 << 4;
    QTest::newRow("long, caret at the start") << 1'000'000 << 0;
    QTest::newRow("long, caret in the middle") << 1'000'000 << 500'000;
    QTest::newRow("long, caret at the end") << 1'000'000 << 1'000'000;
}

void InputMethodTest::surroundingTextIsABoundedStretchThatAgrees() {
    QFETCH(int, length);
    QFETCH(int, cursor);
    // Digits that tell their positions apart.
    QString text(length, u'0');
    // Runs 0741852963, then 1852963074, and so on: each ten is the one before plus one, so a
    // stretch shifted by a few places does not match. The pattern repeats every 100 places.
    for (int i = 0; i < length; ++i) text[i] = QChar(u'0' + (i * 7 + i / 10) % 10);
    guitest::FieldForm form;
    components::Edit* field = form.edit;
    field->setText(text);
    field->setCursorPosition(cursor);

    const QString surrounding = query(field, Qt::ImSurroundingText).toString();
    // This position counts from the start of the stretch, while the absolute one counts from the
    // start of the text; their difference is where the stretch begins.
    const int at = query(field, Qt::ImCursorPosition).toInt();
    QCOMPARE(query(field, Qt::ImAbsolutePosition).toInt(), cursor);
    QVERIFY2(surrounding.size() <= 4096, qPrintable(QString::number(surrounding.size())));
    // A cut stretch must still hold at least 2000 characters, so the field cannot pass by telling
    // almost nothing.
    QVERIFY(surrounding.size() == length || surrounding.size() >= 2000);
    const int start = cursor - at;
    QVERIFY(start >= 0);
    QVERIFY(surrounding == text.mid(start, surrounding.size()));
    QCOMPARE(query(field, Qt::ImTextBeforeCursor).toString(), surrounding.left(at));
    QCOMPARE(query(field, Qt::ImTextAfterCursor).toString(), surrounding.mid(at));

    // A selection set by the input method is in the stretch's positions.
    const int from = std::max(0, at - 3);
    send(field, QString(), QString(), 0, 0, {{QInputMethodEvent::Selection, from, at - from, {}}});
    QCOMPARE(field->selectedText(), text.mid(start + from, at - from));
    QCOMPARE(field->cursorPosition(), cursor);
    QCOMPARE(query(field, Qt::ImCurrentSelection).toString(), text.mid(start + from, at - from));
    QCOMPARE(query(field, Qt::ImAnchorPosition).toInt(), from);
}

int main(int argc, char** argv) {
    InputMethodTest test;
    return guitest::run(test, argc, argv, kTitle);
}

#include "input_method_test.moc"
