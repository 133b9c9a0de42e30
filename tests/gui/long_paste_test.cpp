// A long text pasted into a field: kept whole, answered like a short one, and no dearer to keep,
// show and move around in than a short one. The costs are counted as memory: this program
// counts what is asked of malloc (where the toolkit keeps its texts and layouts), so it cannot
// run under a sanitizer, which owns malloc itself.
#include <malloc.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QStyleHints>
#include <atomic>
#include <cstddef>
#include <functional>

#include "gui_test.h"
#include "libc_malloc.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> requestedBytes{0};

[[maybe_unused]] void count(std::size_t size) {
    if (counting.load(std::memory_order_relaxed))
        requestedBytes.fetch_add(size, std::memory_order_relaxed);
}

}  // namespace

#ifndef POEZDKA_MALLOC_OWNED
// The counted entry points, in front of the C library's own allocator; free and the aligned
// forms are left to it.
extern "C" {
void* malloc(std::size_t size) {
    count(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    count(n * size);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    count(size);
    return __libc_realloc(p, size);
}
}
#endif

namespace {

// Bytes asked of malloc while action runs.
std::size_t requestedDuring(const std::function<void()>& action) {
    requestedBytes = 0;
    counting = true;
    action();
    counting = false;
    return requestedBytes;
}

// Bytes of the heap in use.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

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

constexpr std::size_t kib = 1024;
constexpr std::size_t mib = 1024 * kib;

}  // namespace

class LongPasteTest : public QObject {
    Q_OBJECT

private slots:
    void init() { guitest::setNumberLocale("ru_RU.UTF-8"); }
    void longPasteIsKeptAndAnswered();
    void caretBlinksWhateverTheLength_data();
    void caretBlinksWhateverTheLength();
    void longTextCostsNoMoreToShowAndMoveIn();
    void longTextKeptAtTheCostOfItsCharacters();
    void commitCostsItsLength();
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

    // Undone step by step: the Backspace, the typed "0", then the paste, which takes the whole
    // text away; redone, the paste brings it back whole.
    form->Edit1->setFocus();
    guitest::click(window, Qt::Key_End);
    const auto undo = [&] {
        guitest::click(window, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    };
    undo();
    QVERIFY(form->Edit1->text() == distance + u'0');
    undo();
    QVERIFY(form->Edit1->text() == distance);
    undo();
    QCOMPARE(form->Edit1->text(), QString());
    guitest::click(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier,
                   QStringLiteral("\x1a"));
    QVERIFY(form->Edit1->text() == distance);
}

void LongPasteTest::caretBlinksWhateverTheLength_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << QStringLiteral("120");
    QTest::newRow("a million characters") << longDistance();
}

void LongPasteTest::caretBlinksWhateverTheLength() {
    QFETCH(QString, text);
    QStyleHints* hints = QGuiApplication::styleHints();
    const int flashTime = hints->cursorFlashTime();
    QVERIFY(flashTime > 0);
    QApplication::clipboard()->setText(text);
    auto form = guitest::showForm();
    paste(form->windowHandle());
    PaintCounter paints(form->Edit1);
    QTRY_VERIFY_WITH_TIMEOUT(paints.count >= 2, 4 * flashTime);
    QCOMPARE(hints->cursorFlashTime(), flashTime);
    QVERIFY(form->Edit1->hasFocus());
}

void LongPasteTest::longTextCostsNoMoreToShowAndMoveIn() {
#ifdef POEZDKA_MALLOC_OWNED
    QSKIP("the sanitizer owns malloc");
#endif
    // Each action as the user does it, and the repaint that shows it.
    struct Action {
        const char* name;
        std::function<void(QWindow*)> run;
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [=](QWindow* window) { guitest::click(window, k, modifiers); };
    };
    const std::vector<Action> actions{
        {"repaint", [](QWindow*) {}},
        {"Home", key(Qt::Key_Home)},
        {"Right", key(Qt::Key_Right)},
        {"End", key(Qt::Key_End)},
        {"Left", key(Qt::Key_Left)},
        {"Ctrl+Left", key(Qt::Key_Left, Qt::ControlModifier)},
        {"Shift+Home", key(Qt::Key_Home, Qt::ShiftModifier)},
        {"Shift+End", key(Qt::Key_End, Qt::ShiftModifier)},
        {"Up", key(Qt::Key_Up)},
        // Typed at the end: the keystroke decision asks whether the text holds a separator.
        {"End again", key(Qt::Key_End)},
        {"5", [](QWindow* window) { guitest::type(window, QStringLiteral("5")); }},
        {".", [](QWindow* window) { guitest::type(window, QStringLiteral(".")); }},
        {"Backspace", key(Qt::Key_Backspace)},
        {"Backspace again", key(Qt::Key_Backspace)},
    };
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    components::Edit* field = form->Edit1;
    const auto costs = [&](const QString& text) {
        QApplication::clipboard()->setText(text);
        field->setText(QString());
        paste(window);
        std::vector<std::size_t> bytes;
        if (field->text().size() != text.size()) return bytes;
        for (const Action& action : actions) {
            bytes.push_back(requestedDuring([&] {
                action.run(window);
                field->repaint();
            }));
        }
        // A click and a double click into the field, with their repaints.
        bytes.push_back(requestedDuring([&] {
            QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
            field->repaint();
        }));
        bytes.push_back(requestedDuring([&] {
            QTest::mouseDClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
            field->repaint();
        }));
        // The text is one word, however far it reaches on either side of the click.
        if (field->selectedText() != text) {
            qWarning("a double click selected %lld of %lld characters",
                     static_cast<long long>(field->selectedText().size()),
                     static_cast<long long>(text.size()));
            bytes.clear();
        }
        return bytes;
    };
    const std::vector<std::size_t> shortCosts = costs(QStringLiteral("120"));
    const std::vector<std::size_t> longCosts = costs(longDistance());
    QCOMPARE(shortCosts.size(), actions.size() + 2);
    QCOMPARE(longCosts.size(), actions.size() + 2);
    for (std::size_t i = 0; i < longCosts.size(); ++i) {
        const char* name = i < actions.size()    ? actions[i].name
                           : i == actions.size() ? "click"
                                                 : "double click";
        qInfo("%-12s short text %6zu bytes, a million characters %6zu bytes", name, shortCosts[i],
              longCosts[i]);
        // The million characters would take tens of megabytes to lay out.
        QVERIFY2(longCosts[i] <= shortCosts[i] + 256 * kib, name);
    }
}

void LongPasteTest::longTextKeptAtTheCostOfItsCharacters() {
#ifdef POEZDKA_MALLOC_OWNED
    QSKIP("the sanitizer owns malloc");
#endif
    const QString text = QString(4'000'000, u'0') + QStringLiteral("120");
    QApplication::clipboard()->setText(text);
    auto form = guitest::showForm();
    form->Edit1->repaint();
    const std::size_t before = heapInUse();
    paste(form->windowHandle());
    form->Edit1->repaint();
    QCOMPARE(form->Edit1->text().size(), text.size());
    const std::size_t textBytes = static_cast<std::size_t>(text.size()) * sizeof(QChar);
    const std::size_t growth = heapInUse() - before;
    qInfo("heap growth %zu KiB for a text of %zu KiB", growth / kib, textBytes / kib);
    // The field's own copy of the text, and little besides it.
    QVERIFY(growth <= textBytes + 4 * mib);
}

void LongPasteTest::commitCostsItsLength() {
#ifdef POEZDKA_MALLOC_OWNED
    QSKIP("the sanitizer owns malloc");
#endif
    auto form = guitest::showForm();
    components::Edit* field = form->Edit1;
    const QString text = longDistance();
    const std::size_t textBytes = static_cast<std::size_t>(text.size()) * sizeof(QChar);
    // Digits with separators among them: each character passes the keystroke decision, which
    // asks whether the text with the ones before it holds a separator.
    const QString committed = QStringLiteral("1.2.3.4.5.6.7.8.9.").repeated(200);
    QString expected = committed;
    expected.remove(u'.');
    for (const qsizetype caret : {text.size(), text.size() / 2}) {
        field->setText(text);
        field->setCursorPosition(static_cast<int>(caret));
        field->repaint();
        const std::size_t bytes = requestedDuring([&] {
            QInputMethodEvent event;
            event.setCommitString(committed);
            QApplication::sendEvent(field, &event);
            field->repaint();
        });
        qInfo("a commit of %lld characters at %lld of %lld: %zu KiB asked of malloc",
              static_cast<long long>(committed.size()), static_cast<long long>(caret),
              static_cast<long long>(text.size()), bytes / kib);
        QVERIFY(field->text() ==
                text.left(caret) + u'1' + u',' + expected.mid(1) + text.mid(caret));
        // The text once, where it has to move, and the commit a few times over; a decision
        // that read the whole text for every character would ask for gigabytes.
        QVERIFY(bytes <=
                2 * textBytes + 64 * static_cast<std::size_t>(committed.size()) + 256 * kib);
    }
}

POEZDKA_GUI_TEST_MAIN(LongPasteTest)
#include "long_paste_test.moc"
