// The field's text as assistive technology reads it: every lookup by character, word, sentence,
// line or paragraph, before, at and after every offset (the caret's -2 and the end's -1
// included), answers, with pieces that tile the text, on short texts of every sort and on a
// text of ten mebibytes; and the field takes keys afterwards.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "component_test.h"
#include "components/edit.h"
#include "components/form.h"

// lookups compares single questions with exact answers; the other two tests ask many questions and
// check only the rules in broken(). Qt Test runs each test once for every row of the _data slot
// that shares its name.
class AccessibleTextTest : public QObject {
    Q_OBJECT

private slots:
    void lookups_data();
    void lookups();
    void everyOffsetOfShortTexts_data();
    void everyOffsetOfShortTexts();
    void tenMebibytes_data();
    void tenMebibytes();
};

namespace {

const QString kTitle = QStringLiteral("Проба чтения");

// A lookup that never answers ends the program with its row named, rather than leaving the
// test run to its timeout with nothing said.
class Watchdog {
public:
    // The thread starts waiting at once, so the first question has to be announced within 20
    // seconds of construction. After that each call of asking() restarts the time.
    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              while (!done_) {
                  // A counter rather than a flag or the row's name: several questions asked before
                  // the thread wakes still count as progress, and so does the same name announced
                  // twice, as askEverywhere does for At.
                  const auto seen = step_;
                  // False only if the time ran out with neither a new question nor the end; a
                  // spurious wakeup goes on waiting.
                  if (!wake_.wait_for(lock, std::chrono::seconds(20),
                                      [&] { return done_ || step_ != seen; })) {
                      std::fprintf(stderr, "FAIL: no answer for 20 s to %s\n", row_.c_str());
                      // The thread that asked is stuck inside the lookup and can't be unwound or
                      // joined, so the process ends here without running destructors.
                      std::_Exit(1);
                  }
              }
          }) {}
    ~Watchdog() {
        {
            // Set under the mutex: otherwise the thread could test done_ just before the change,
            // miss the notification and sleep on until it reported a false failure.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // To be called right before each lookup. The row is stored as a copy of its own, which the
    // thread can print while the caller is blocked.
    void asking(const QString& row) {
        {
            std::lock_guard lock(mutex_);
            row_ = row.toStdString();
            ++step_;
        }
        wake_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string row_;
    unsigned long step_ = 0;
    bool done_ = false;
    // Declared last so that it is constructed last: the thread uses the mutex, the condition and
    // the counters as soon as it starts.
    std::thread thread_;
};

// The field's text interface, as assistive technology gets it.
QAccessibleTextInterface* textOf(components::Edit* edit) {
    // Qt owns the interface and keeps it in its cache, so callers don't delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
    return accessible ? accessible->textInterface() : nullptr;
}

// An unscoped enum, because the side travels as an int through the test tables.
enum Side { Before, At, After };

const char* sideName(int side) {
    return side == Before ? "before" : side == At ? "at" : "after";
}

const char* kindName(QAccessible::TextBoundaryType kind) {
    switch (kind) {
        case QAccessible::CharBoundary:
            return "character";
        case QAccessible::WordBoundary:
            return "word";
        case QAccessible::SentenceBoundary:
            return "sentence";
        case QAccessible::ParagraphBoundary:
            return "paragraph";
        case QAccessible::LineBoundary:
            return "line";
        case QAccessible::NoBoundary:
            return "whole";
    }
    return "?";
}

constexpr QAccessible::TextBoundaryType kKinds[] = {
    QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary};

// One lookup's result. The end is exclusive: "def" in "abc def. Ghi" is 4..7.
struct Answer {
    QString text;
    int start = 0;
    int end = 0;

    bool operator==(const Answer&) const = default;
    QString describe() const {
        // Keeps a message readable for the huge texts: 5242880 digits are shown as the first 20
        // and the count.
        QString shown =
            text.size() > 40 ? text.left(20) + QStringLiteral("…(%1)").arg(text.size()) : text;
        shown.replace(u'\n', QStringLiteral("\\n"));
        return QStringLiteral("\"%1\" %2..%3").arg(shown).arg(start).arg(end);
    }
};

Answer ask(QAccessibleTextInterface* text, int side, QAccessible::TextBoundaryType kind,
           int offset) {
    Answer answer;
    // A value no right answer has, not even the error's -1, so a lookup that leaves the offsets
    // unset is caught.
    answer.start = answer.end = -100;
    if (side == Before) {
        answer.text = text->textBeforeOffset(offset, kind, &answer.start, &answer.end);
    } else if (side == At) {
        answer.text = text->textAtOffset(offset, kind, &answer.start, &answer.end);
    } else {
        answer.text = text->textAfterOffset(offset, kind, &answer.start, &answer.end);
    }
    return answer;
}

// Names a question for the watchdog, the fault list and the row tags, for example «120» (caret 0):
// word at 3. Texts over 20 units are given by their length alone.
QString rowName(const QString& text, int caret, int side, QAccessible::TextBoundaryType kind,
                int offset) {
    QString shown =
        text.size() > 20 ? QStringLiteral("<%1 units>").arg(text.size()) : u'«' + text + u'»';
    shown.replace(u'\n', QStringLiteral("\\n"));
    return QStringLiteral("%1 (caret %2): %3 %4 %5")
        .arg(shown)
        .arg(caret)
        .arg(QLatin1String(kindName(kind)), QLatin1String(sideName(side)))
        .arg(offset);
}

// What every answer keeps, whatever the text: an offset outside it is an error (-1, -1) and
// anything else a piece of the text; -1 is the end and -2 the caret; the item at an offset
// holds it; the items before and after it touch it; and an item is a bounded stretch of the
// text, the whole text only when asked for that.
QString broken(const QString& text, int caret, int side, QAccessible::TextBoundaryType kind,
               int offset, const Answer& got, const Answer& at) {
    // Returns the broken rule, or an empty string if all hold. The argument at is the answer for
    // the item at the same offset, against which its neighbours are measured.
    const int size = static_cast<int>(text.size());
    // Only -2 and -1 are translated; -3 stays negative and falls under the error rule. The
    // position equal to size is valid, being the end of the text.
    const int position = offset == -2 ? caret : offset == -1 ? size : offset;
    if (position < 0 || position > size)
        return got == Answer{QString(), -1, -1} ? QString() : QStringLiteral("not an error");
    // Checked before the text is cut with mid(), so that the comparison below works on a range
    // inside the text.
    if (got.start < 0 || got.start > got.end || got.end > size)
        return QStringLiteral("offsets outside the text");
    if (got.text != text.mid(got.start, got.end - got.start))
        return QStringLiteral("the text is not the piece its offsets name");
    if (kind == QAccessible::NoBoundary) {
        const Answer whole{text, 0, size};
        if (side == At) return got == whole ? QString() : QStringLiteral("not the whole text");
        return got.text.isEmpty() ? QString() : QStringLiteral("something besides the whole");
    }
    // Holds for a text that is one single word too: of 5242880 digits, an item may cover 2048
    // units at most.
    if (got.end - got.start > 2048) return QStringLiteral("longer than the stretch looked at");
    if (side == At) {
        // At the end there is no unit to hold, so the item only has to end there: for offset 3 of
        // "120" both the word 0..3 and the empty character 3..3 pass.
        if (position < size && !(got.start <= position && position < got.end))
            return QStringLiteral("does not hold the offset");
        if (position == size && got.end != size) return QStringLiteral("does not end the text");
        if (size > 0 && got.start == got.end && position < size)
            return QStringLiteral("empty inside the text");
        return {};
    }
    // Neighbours must meet without gap or overlap: with "def" at 4..7, the item before ends at 4
    // and the one after starts at 7. Where nothing is left on a side, the answer is empty and lies
    // at that edge of the text, 0..0 or size..size.
    if (side == Before && got.end != at.start && !(at.start == 0 && got == Answer{{}, 0, 0}))
        return QStringLiteral("does not end where the item at the offset starts");
    if (side == After && got.start != at.end && !(at.end == size && got == Answer{{}, size, size}))
        return QStringLiteral("does not start where the item at the offset ends");
    return {};
}

// Asks every lookup at the given offsets and checks what each answer keeps; then a key typed
// at the end goes in.
void askEverywhere(const QString& text, int caret, const QList<int>& offsets) {
    guitest::FieldForm form;
    form.edit->setText(text);
    // Offset -2 is answered from this caret, and broken() works with the same number.
    form.edit->setCursorPosition(caret);
    QAccessibleTextInterface* accessible = textOf(form.edit);
    QVERIFY(accessible);
    // Offsets count UTF-16 units, so a character outside the basic plane takes two.
    QCOMPARE(accessible->characterCount(), text.size());
    Watchdog watchdog;
    // Faults are collected rather than ending the test at the first, so that one run shows whether
    // a kind, a side or an offset is to blame; the message lists the first 20.
    QStringList faults;
    for (const QAccessible::TextBoundaryType kind : kKinds) {
        for (const int offset : offsets) {
            const QString name = rowName(text, caret, At, kind, offset);
            watchdog.asking(name);
            // Asked before the loop over the sides, because the answers for Before and After are
            // checked against it.
            const Answer at = ask(accessible, At, kind, offset);
            for (const int side : {Before, At, After}) {
                const QString row = rowName(text, caret, side, kind, offset);
                watchdog.asking(row);
                const Answer got = side == At ? at : ask(accessible, side, kind, offset);
                const QString fault = broken(text, caret, side, kind, offset, got, at);
                if (!fault.isEmpty())
                    faults << QStringLiteral("%1: got %2 (at the offset: %3): %4")
                                  .arg(row, got.describe(), at.describe(), fault);
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 20).join(u'\n')));

    // The caret may stand anywhere, so it is moved to the end first. The size is checked along
    // with the last unit because the text of digits already ends in 7.
    form.edit->setCursorPosition(static_cast<int>(text.size()));
    guitest::type(form.windowHandle(), QStringLiteral("7"));
    QCOMPARE(form.edit->text().size(), text.size() + 1);
    QCOMPARE(form.edit->text().back(), u'7');
}

}  // namespace

void AccessibleTextTest::lookups_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("side");
    // Kept as an int and cast back to the boundary type in lookups().
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    const QString sentences = QStringLiteral("abc def. Ghi");
    // Streams the values in the order of the columns above, which has to stay the same, and names
    // the row after its question.
    const auto row = [](const QString& text, int caret, int side,
                        QAccessible::TextBoundaryType kind, int offset, const QString& expected,
                        int start, int end) {
        QTest::addRow("%s", qPrintable(rowName(text, caret, side, kind, offset)))
            << text << caret << side << static_cast<int>(kind) << offset << expected << start
            << end;
    };
    // At the end of the text, where the toolkit's own search never comes back.
    row(QStringLiteral("120"), 0, At, QAccessible::WordBoundary, 3, QStringLiteral("120"), 0, 3);
    // The words of this text start at 0, 4 and 9, and its end is 12. No unit stands at 12, so the
    // word and the sentence are those that end there, while the character is empty.
    row(sentences, 0, At, QAccessible::WordBoundary, 12, QStringLiteral("Ghi"), 9, 12);
    row(sentences, 0, At, QAccessible::SentenceBoundary, 12, QStringLiteral("Ghi"), 9, 12);
    row(sentences, 0, At, QAccessible::CharBoundary, 12, QString(), 12, 12);
    row(sentences, 0, Before, QAccessible::CharBoundary, 12, QStringLiteral("i"), 11, 12);
    // The item at 12 is "Ghi" from 9, so the one before it is the full stop and blank between the
    // words, not the word "def".
    row(sentences, 0, Before, QAccessible::WordBoundary, 12, QStringLiteral(". "), 7, 9);
    row(sentences, 0, After, QAccessible::WordBoundary, 12, QString(), 12, 12);
    row(sentences, 0, At, QAccessible::LineBoundary, 12, sentences, 0, 12);
    // Inside it: words, what lies between them, sentences.
    row(sentences, 0, At, QAccessible::WordBoundary, 5, QStringLiteral("def"), 4, 7);
    row(sentences, 0, At, QAccessible::WordBoundary, 3, QStringLiteral(" "), 3, 4);
    // The item after "abc" is the blank at 3, since what lies between words is an item too.
    row(sentences, 0, After, QAccessible::WordBoundary, 0, QStringLiteral(" "), 3, 4);
    // A sentence takes in the blank that follows it, hence 9 and not 8; the next one starts right
    // at "Ghi".
    row(sentences, 0, At, QAccessible::SentenceBoundary, 2, QStringLiteral("abc def. "), 0, 9);
    row(sentences, 0, Before, QAccessible::SentenceBoundary, 9, QStringLiteral("abc def. "), 0, 9);
    row(sentences, 0, After, QAccessible::SentenceBoundary, 0, QStringLiteral("Ghi"), 9, 12);
    row(sentences, 0, At, QAccessible::NoBoundary, 5, sentences, 0, 12);
    // -2 is the caret, -1 the end; anything else outside the text is an error.
    row(QStringLiteral("120"), 1, At, QAccessible::CharBoundary, -2, QStringLiteral("2"), 1, 2);
    row(QStringLiteral("120"), 1, Before, QAccessible::CharBoundary, -2, QStringLiteral("1"), 0, 1);
    row(QStringLiteral("120"), 1, After, QAccessible::CharBoundary, -2, QStringLiteral("0"), 2, 3);
    row(sentences, 5, At, QAccessible::WordBoundary, -2, QStringLiteral("def"), 4, 7);
    row(QStringLiteral("120"), 1, At, QAccessible::WordBoundary, -1, QStringLiteral("120"), 0, 3);
    // The end, 3, is still a valid offset here; 4 is the first one outside.
    row(QStringLiteral("120"), 1, At, QAccessible::CharBoundary, 4, QString(), -1, -1);
    row(QStringLiteral("120"), 1, At, QAccessible::WordBoundary, -3, QString(), -1, -1);
    row(QString(), 0, At, QAccessible::WordBoundary, 0, QString(), 0, 0);
    // In an empty text 0, -1 and -2 all come to position 0 and get an empty answer at 0..0, while
    // 1 is already an error.
    row(QString(), 0, At, QAccessible::WordBoundary, -2, QString(), 0, 0);
    row(QString(), 0, Before, QAccessible::SentenceBoundary, -1, QString(), 0, 0);
    row(QString(), 0, After, QAccessible::LineBoundary, 1, QString(), -1, -1);
    // Blanks and punctuation hold no word: they are one item.
    row(QStringLiteral("   "), 0, At, QAccessible::WordBoundary, 1, QStringLiteral("   "), 0, 3);
    row(QStringLiteral("   "), 0, Before, QAccessible::WordBoundary, 3, QString(), 0, 0);
    row(QStringLiteral(".,!?"), 0, At, QAccessible::WordBoundary, 4, QStringLiteral(".,!?"), 0, 4);
    // A line runs to its line feed and takes it in.
    const QString lines = QStringLiteral("12\n34");
    // The line feed is unit 2, so the first line is 0..3 and the second starts at 3.
    row(lines, 0, At, QAccessible::LineBoundary, 1, QStringLiteral("12\n"), 0, 3);
    row(lines, 0, At, QAccessible::LineBoundary, 3, QStringLiteral("34"), 3, 5);
    row(lines, 0, At, QAccessible::ParagraphBoundary, 5, QStringLiteral("34"), 3, 5);
    row(lines, 0, After, QAccessible::LineBoundary, 0, QStringLiteral("34"), 3, 5);
    row(lines, 0, Before, QAccessible::LineBoundary, 5, QStringLiteral("12\n"), 0, 3);
    // After a closing line feed an empty last line stands at the end, and the line before it is
    // the whole "12\n".
    row(QStringLiteral("12\n"), 0, At, QAccessible::LineBoundary, 3, QString(), 3, 3);
    row(QStringLiteral("12\n"), 0, Before, QAccessible::LineBoundary, 3, QStringLiteral("12\n"), 0,
        3);
    // A character outside the basic plane is one character, whichever half is asked about.
    const QString smile = QStringLiteral("a\U0001F600b");
    // The character fills units 1 and 2. Asked about its second half, the answer still starts at
    // 1, so a pair is never split.
    row(smile, 0, At, QAccessible::CharBoundary, 2, QStringLiteral("\U0001F600"), 1, 3);
    row(smile, 0, After, QAccessible::CharBoundary, 1, QStringLiteral("b"), 3, 4);
}

void AccessibleTextTest::lookups() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, side);
    QFETCH(int, kind);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    QFETCH(int, start);
    QFETCH(int, end);
    guitest::FieldForm form;
    form.edit->setText(text);
    form.edit->setCursorPosition(caret);
    Watchdog watchdog;
    // The tag is the row's name, so a lookup that hangs is reported by its question.
    watchdog.asking(QString::fromLatin1(QTest::currentDataTag()));
    const Answer got =
        ask(textOf(form.edit), side, static_cast<QAccessible::TextBoundaryType>(kind), offset);
    const Answer wanted{expected, start, end};
    QVERIFY2(
        got == wanted,
        qPrintable(QStringLiteral("expected %1, got %2").arg(wanted.describe(), got.describe())));
}

void AccessibleTextTest::everyOffsetOfShortTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("    ");
    QTest::newRow("one word") << QStringLiteral("120");
    QTest::newRow("punctuation only") << QStringLiteral(".,;!?");
    QTest::newRow("sentences") << QStringLiteral("abc def. Ghi");
    // Holds an empty line in the middle and a line feed at the very end.
    QTest::newRow("lines") << QStringLiteral("12\n\n34\n");
    QTest::newRow("outside the basic plane") << QStringLiteral("\U0001F600 x\U0001F600");
}

void AccessibleTextTest::everyOffsetOfShortTexts() {
    QFETCH(QString, text);
    QList<int> offsets;
    // One offset past each limit is included: for "120" they run from -3 to 4, with -3 and 4 as
    // errors.
    for (int offset = -3; offset <= text.size() + 1; ++offset) offsets << offset;
    // The caret changes only what -2 means, so the start, the middle and the end are enough.
    for (const int caret : {0, static_cast<int>(text.size()) / 2, static_cast<int>(text.size())})
        askEverywhere(text, caret, offsets);
}

void AccessibleTextTest::tenMebibytes_data() {
    QTest::addColumn<QString>("text");
    constexpr int kLength = 10 * 1024 * 1024 / 2;  // ten mebibytes of UTF-16
    QTest::newRow("digits, one word") << QString(kLength, u'7');
    QTest::newRow("blanks") << QString(kLength, u' ');
    // The phrase is 19 units long, and the division drops the remainder: 275941 copies make
    // 5242879 units, one short of kLength.
    QString sentences = QStringLiteral("Abc def, 12.5 ghi! ").repeated(kLength / 19);
    QTest::newRow("sentences") << sentences;
    QTest::newRow("ending in a line feed") << QString(kLength - 1, u'x') + u'\n';
}

void AccessibleTextTest::tenMebibytes() {
    QFETCH(QString, text);
    const int size = static_cast<int>(text.size());
    const int middle = size / 2;
    // A sample, as asking at each of five million offsets would take too long: both ends, the
    // middle, the values outside the text, and places about 2048 units from either end, the
    // longest item broken() allows. For 13 offsets and 6 kinds that makes 234 lookups a text.
    askEverywhere(
        text, middle,
        {-3, -2, -1, 0, 1, 2047, 2048, middle - 1, middle, size - 2049, size - 1, size, size + 1});
}

int main(int argc, char** argv) {
    AccessibleTextTest test;
    return guitest::run(test, argc, argv, kTitle);
}

#include "accessible_text_test.moc"
