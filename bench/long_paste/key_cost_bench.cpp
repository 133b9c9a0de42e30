// What a key costs in the calculator's own window with a long text in Edit1 (a measurement, not
// a test), on the offscreen platform:
//   - key to screen: a "0" typed at the end of Edit1 and taken back with Backspace, each key
//     delivered through the window system and the field repainted, for «120» and for texts of
//     10 and 50 MiB (zeros, then "120"), in seconds a key, and for a 10 MiB right-to-left
//     text with the caret at its end, start and middle;
//   - memory: the resident set after a text of 10 or 50 MiB was put into Edit1 (which keeps
//     the only copy, as after a paste from another program) and after 20 keys at its end
//     (digits, "." and Backspace), and the difference;
//   - a screen reader's lookup of the text by character, word, sentence and line at, before
//     and after the end and the middle of a 10 MiB text (target: under a millisecond each);
//   - an input method's commit of n digits at the end of «120», in seconds a character: the
//     same for every n when a commit costs O(n);
//   - press to screen: Enter on Button1 with «120», «45,5» (the separator in force) and «8», both
//     sentences written and repainted, in seconds a press (on xcb with the accessibility bridge
//     on, what a screen reader is sent is part of it).
//   key_cost_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QTest>
#include <QWindow>
#include <memory>

#include "components/application.h"
#include "gorid/gorid.h"

namespace {

constexpr qsizetype kMebibyte = 1 << 20;

gorid::TForm1* theForm = nullptr;

QString longText(qsizetype length) {
    return QString(std::max<qsizetype>(0, length - 3), u'0') + QStringLiteral("120");
}

void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void key(Qt::Key key, const QString& text) {
    QWindow* window = theForm->windowHandle();
    QTest::sendKeyEvent(QTest::KeyAction::Click, window, key, text, Qt::NoModifier);
    settle();
}

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// First, while the process is fresh: what stays resident after a paste and after keys.
void memoryAfterPasteAndKeys(benchmark::State& state) {
    for (auto _ : state) {
        theForm->Edit1->setText(QString());
        theForm->Edit1->setFocus();
        settle();
        const double before = residentMiB();
        // The field keeps the only copy, as after a paste from another program.
        theForm->Edit1->setText(longText(state.range(0) * kMebibyte));
        settle();
        const double afterPaste = residentMiB();
        for (int i = 0; i < 20; ++i) {
            if (i % 4 == 3) {
                key(Qt::Key_Backspace, QString());
            } else if (i % 4 == 1) {
                key(Qt::Key_Period, QStringLiteral("."));
            } else {
                key(Qt::Key_5, QStringLiteral("5"));
            }
        }
        const double afterKeys = residentMiB();
        state.counters["rss_before_MiB"] = before;
        state.counters["rss_after_paste_MiB"] = afterPaste;
        state.counters["rss_after_20_keys_MiB"] = afterKeys;
        state.counters["kept_MiB"] = afterKeys - afterPaste;
        theForm->Edit1->setText(QString());
        settle();
    }
}
BENCHMARK(memoryAfterPasteAndKeys)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

// "0" typed and taken back with Backspace at the caret, the time per key counted; the field
// emptied afterwards.
void typeAndEraseKeys(benchmark::State& state) {
    for (auto _ : state) {
        key(Qt::Key_0, QStringLiteral("0"));
        key(Qt::Key_Backspace, QString());
    }
    state.counters["per_key"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    theForm->Edit1->setText(QString());
    settle();
}

void keyToScreen(benchmark::State& state) {
    theForm->Edit1->setText(state.range(0) == 0 ? QStringLiteral("120")
                                                : longText(state.range(0) * kMebibyte));
    theForm->Edit1->setFocus();
    settle();
    typeAndEraseKeys(state);
}
BENCHMARK(keyToScreen)->Arg(0)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// The same with a 10 MiB right-to-left text (Hebrew words), the caret at its end (0), at its
// start (1) or in its middle (2): the line runs from the text's end at the left.
void keyToScreenRightToLeft(benchmark::State& state) {
    const QString word = QStringLiteral("\u05e9\u05dc\u05d5\u05dd ");
    const QString text = word.repeated(10 * kMebibyte / word.size());
    theForm->Edit1->setText(text);
    theForm->Edit1->setFocus();
    const qsizetype caret[] = {text.size(), 0, text.size() / 2};
    theForm->Edit1->setCursorPosition(static_cast<int>(caret[state.range(0)]));
    settle();
    typeAndEraseKeys(state);
}
BENCHMARK(keyToScreenRightToLeft)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void accessibleLookup(benchmark::State& state) {
    const auto kind = static_cast<QAccessible::TextBoundaryType>(state.range(0));
    const QString text = QStringLiteral("Abc def, 12.5 ghi! ").repeated(10 * kMebibyte / 19);
    theForm->Edit1->setText(text);
    settle();
    QAccessibleTextInterface* accessible =
        QAccessible::queryAccessibleInterface(theForm->Edit1)->textInterface();
    const int size = static_cast<int>(text.size());
    int start = 0;
    int end = 0;
    for (auto _ : state) {
        for (const int offset : {size, size / 2}) {
            benchmark::DoNotOptimize(accessible->textAtOffset(offset, kind, &start, &end));
            benchmark::DoNotOptimize(accessible->textBeforeOffset(offset, kind, &start, &end));
            benchmark::DoNotOptimize(accessible->textAfterOffset(offset, kind, &start, &end));
        }
    }
    state.counters["per_lookup"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    theForm->Edit1->setText(QString());
    settle();
}
BENCHMARK(accessibleLookup)
    ->Arg(QAccessible::CharBoundary)
    ->Arg(QAccessible::WordBoundary)
    ->Arg(QAccessible::SentenceBoundary)
    ->Arg(QAccessible::LineBoundary)
    ->Unit(benchmark::kMicrosecond);

void commit(benchmark::State& state) {
    const QString digits(state.range(0), u'7');
    for (auto _ : state) {
        state.PauseTiming();
        theForm->Edit1->setText(QStringLiteral("120"));
        settle();
        state.ResumeTiming();
        QInputMethodEvent event;
        event.setCommitString(digits);
        QApplication::sendEvent(theForm->Edit1, &event);
        settle();
    }
    state.counters["per_character"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(commit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void pressToScreen(benchmark::State& state) {
    theForm->Edit1->setText(QStringLiteral("120"));
    const char32_t separator = components::decimalSeparator();
    theForm->Edit2->setText(QStringLiteral("45") + QString::fromUcs4(&separator, 1) +
                            QStringLiteral("5"));
    theForm->Edit3->setText(QStringLiteral("8"));
    theForm->Button1->setFocus();
    settle();
    theForm->Label4->setCaption(QString());
    for (auto _ : state) key(Qt::Key_Return, QStringLiteral("\r"));
    if (theForm->Label4->text().isEmpty()) state.SkipWithError("Enter did not press Button1");
    for (components::Edit* edit : {theForm->Edit1, theForm->Edit2, theForm->Edit3})
        edit->setText(QString());
    theForm->Edit1->setFocus();
    settle();
}
BENCHMARK(pressToScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    components::Application application(argc, argv);
    auto form = std::make_unique<gorid::TForm1>();
    form->show();
    if (!QTest::qWaitForWindowActive(form.get())) return 1;
    theForm = form.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
