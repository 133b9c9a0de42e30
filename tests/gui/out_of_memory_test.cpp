// A field's work that runs out of memory, on every path an event takes into it: the error report
// (the application's caption, "std::bad_alloc.", the stop icon, OK), the text as it was, and the
// window going on. Memory runs out in two ways: the clipboard's (or a drop's) text fails as the
// toolkit's reading of a text too large for the memory left does, or every request to malloc
// from 16 MiB up fails, as under a limit of the address space; the latter needs this program's
// own malloc, so it does not run under a sanitizer, which owns malloc itself.
#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <atomic>
#include <cstddef>
#include <functional>
#include <new>

#include "gui_test.h"
#include "libc_malloc.h"

namespace {

constexpr std::size_t kRefusedFrom = std::size_t{16} << 20;
std::atomic<bool> refusing{false};

[[maybe_unused]] bool refused(std::size_t size) {
    return size >= kRefusedFrom && refusing.load(std::memory_order_relaxed);
}

}  // namespace

#ifndef POEZDKA_MALLOC_OWNED
// The entry points that may refuse, in front of the C library's own allocator.
extern "C" {
void* malloc(std::size_t size) {
    return refused(size) ? nullptr : __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    return refused(n * size) ? nullptr : __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    return refused(size) ? nullptr : __libc_realloc(p, size);
}
}
#endif

namespace {

// A text whose reading fails for want of memory while armed.
class FailingText : public QMimeData {
public:
    explicit FailingText(const QString& text) { setText(text); }
    bool armed = false;

protected:
    QVariant retrieveData(const QString& type, QMetaType meta) const override {
        if (armed && type.startsWith(QLatin1String("text/plain"))) throw std::bad_alloc();
        return QMimeData::retrieveData(type, meta);
    }
};

// The clipboard's text, failing while armed; the clipboard owns it.
FailingText* failingClipboard(const QString& text) {
    auto* data = new FailingText(text);
    QGuiApplication::clipboard()->setMimeData(data);
    return data;
}

// 8 Mi units: 16 MiB, the field's copy of it or more refused.
QString longText() {
    return QString(qsizetype{8} << 20, u'7');
}

QAccessibleEditableTextInterface* editable(components::Edit* edit) {
    return QAccessible::queryAccessibleInterface(edit)->editableTextInterface();
}

void press(QMenu* menu, int item) {
    QAction* action = menu->actions().value(item);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
}

struct Fixture {
    components::Edit* edit;
    QWindow* window;
    QString text;  // what is refused: pasted, committed, inserted
    FailingText* clipboard = nullptr;
};

enum class Failing { Clipboard, Allocation };

struct Path {
    const char* name;
    Failing failing;
    // Run with memory to spare; leaves the field's text that the failure must keep.
    std::function<void(Fixture&)> prepare;
    // Run with memory running out.
    std::function<void(Fixture&)> act;
};

void ctrlV(Fixture& f) {
    guitest::click(f.window, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
}

const std::vector<Path>& paths() {
    static const std::vector<Path> all = {
        {"Ctrl+V: the clipboard's text", Failing::Clipboard,
         [](Fixture& f) { f.clipboard = failingClipboard(QStringLiteral("12")); }, ctrlV},
        {"Ctrl+V: the field's copy", Failing::Allocation,
         [](Fixture& f) { QGuiApplication::clipboard()->setText(f.text); }, ctrlV},
        {"Shift+Insert: the clipboard's text", Failing::Clipboard,
         [](Fixture& f) { f.clipboard = failingClipboard(QStringLiteral("12")); },
         [](Fixture& f) { guitest::click(f.window, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"a right click: the menu asks the clipboard", Failing::Clipboard,
         [](Fixture& f) { f.clipboard = failingClipboard(QStringLiteral("12")); },
         [](Fixture& f) {
             QTest::mouseClick(f.edit, Qt::RightButton, Qt::NoModifier, f.edit->rect().center());
         }},
        {"the menu's Paste", Failing::Clipboard,
         [](Fixture& f) { f.clipboard = failingClipboard(QStringLiteral("12")); },
         [](Fixture& f) {
             f.clipboard->armed = false;
             QMenu* menu = guitest::openContextMenu(f.edit);
             QVERIFY(menu != nullptr);
             f.clipboard->armed = true;
             press(menu, 5);  // Undo, Redo, separator, Cut, Copy, Paste
         }},
        {"a drop", Failing::Clipboard, [](Fixture&) {},
         [](Fixture& f) {
             FailingText data(QStringLiteral("12"));
             const QPoint at = f.edit->rect().center();
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(f.edit, &enter);
             QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(f.edit, &move);
             data.armed = true;
             QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(f.edit, &drop);
         }},
        {"an input method's commit", Failing::Allocation, [](Fixture&) {},
         [](Fixture& f) {
             QInputMethodEvent event;
             event.setCommitString(f.text);
             QApplication::sendEvent(f.edit, &event);
         }},
        {"Ctrl+Z after a long paste", Failing::Allocation,
         [](Fixture& f) {
             QGuiApplication::clipboard()->setText(f.text);
             ctrlV(f);
         },
         [](Fixture& f) {
             guitest::click(f.window, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
         }},
        {"assistive technology: insert", Failing::Allocation, [](Fixture&) {},
         [](Fixture& f) { editable(f.edit)->insertText(0, f.text); }},
        {"assistive technology: replace", Failing::Allocation,
         [](Fixture& f) { f.edit->setText(QStringLiteral("120")); },
         [](Fixture& f) { editable(f.edit)->replaceText(0, 3, f.text); }},
        {"assistive technology: the value", Failing::Allocation,
         [](Fixture& f) { f.edit->setText(QStringLiteral("120")); },
         [](Fixture& f) {
             QAccessible::queryAccessibleInterface(f.edit)->setText(QAccessible::Value, f.text);
         }},
        {"assistive technology: delete", Failing::Allocation,
         [](Fixture& f) { f.edit->setText(f.text); },
         [](Fixture& f) { editable(f.edit)->deleteText(0, static_cast<int>(f.text.size()) - 1); }},
    };
    return all;
}

void redo(Fixture& f) {
    guitest::click(f.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier,
                   QStringLiteral("\x1a"));
}

// Ctrl+Z as often as the rows have steps and more; the text then.
QString undoneAll(Fixture& f) {
    for (int i = 0; i < 3; ++i)
        guitest::click(f.window, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    return f.edit->text();
}

QString describe(const guitest::Box& box) {
    return QStringLiteral("%1 / %2 / icon %3 / %4")
        .arg(box.title, box.text)
        .arg(box.icon)
        .arg(box.buttons.join(u','));
}

// The start and end of a text and its length, for a report.
QString shown(const QString& text) {
    if (text.size() <= 12) return u'"' + text + u'"';
    return QStringLiteral("\"%1...%2\" (%3 units)")
        .arg(text.left(4), text.right(4))
        .arg(text.size());
}

}  // namespace

class OutOfMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void init() { guitest::setNumberLocale("ru_RU.UTF-8"); }
    void everyPathReportsAndKeepsTheText();
    void roadAfterAFailedPaste();
};

void OutOfMemoryTest::everyPathReportsAndKeepsTheText() {
    const QString expectedBox = QStringLiteral("Поездка в город / std::bad_alloc. / icon %1 / OK")
                                    .arg(QMessageBox::Critical);
    QStringList failures;
    for (const Path& path : paths()) {
#ifdef POEZDKA_MALLOC_OWNED
        if (path.failing == Failing::Allocation) continue;
#endif
        auto form = guitest::showForm();
        Fixture f{form->Edit1, form->windowHandle(), longText()};
        path.prepare(f);
        const QString before = f.edit->text();
        guitest::BoxCloser boxes;
        if (f.clipboard != nullptr) f.clipboard->armed = true;
        refusing = path.failing == Failing::Allocation;
        path.act(f);
        refusing = false;
        if (f.clipboard != nullptr) f.clipboard->armed = false;
        QStringList seen;
        for (const guitest::Box& box : boxes.seen()) seen << describe(box);
        const QString text = f.edit->text();
        const bool menuOpen = QApplication::activePopupWidget() != nullptr;
        // The field goes on taking keys, and its history is the one it had before.
        redo(f);
        guitest::type(f.window, QStringLiteral("5"));
        const QString typed = f.edit->text();
        const QString undone = undoneAll(f);
        auto twinForm = guitest::showForm();
        Fixture twin{twinForm->Edit1, twinForm->windowHandle(), f.text};
        path.prepare(twin);
        redo(twin);
        guitest::type(twin.window, QStringLiteral("5"));
        const QString twinUndone = undoneAll(twin);
        if (seen == QStringList{expectedBox} && text == before && !menuOpen &&
            typed == before + u'5' && undone == twinUndone)
            continue;
        failures << QStringLiteral(
                        "%1:\n  expected report [%2], text %3, no menu, then \"5\" typed at "
                        "its end (after a redo), all undone %4\n  got      report [%5], "
                        "text %6%7, then %8, all undone %9")
                        .arg(QLatin1String(path.name), expectedBox, shown(before),
                             shown(twinUndone), seen.join(QStringLiteral("; ")), shown(text),
                             menuOpen ? QStringLiteral(", a menu open") : QString(), shown(typed),
                             shown(undone));
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    QVERIFY2(failures.isEmpty(), qPrintable(u'\n' + failures.join(u'\n')));
#ifdef POEZDKA_MALLOC_OWNED
    qInfo("the rows that refuse malloc left out: the sanitizer owns malloc");
#endif
}

void OutOfMemoryTest::roadAfterAFailedPaste() {
    guitest::BoxCloser boxes;
    auto form = guitest::showForm();
    QWindow* window = form->windowHandle();
    failingClipboard(QStringLiteral("120"))->armed = true;
    guitest::click(window, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QCOMPARE(boxes.seen().size(), 1u);
    QCOMPARE(QApplication::focusWidget(), form->Edit1);
    guitest::typeRoadOfOneRequest(window);
    QCOMPARE(form->Label4->text(),
             QStringLiteral("Поездка в город  и обратно обойдется в 873,6 руб."));
    QCOMPARE(form->Label5->text(), QStringLiteral("расход топлива составит  19,2 л."));
    QCOMPARE(boxes.seen().size(), 1u);
}

POEZDKA_GUI_TEST_MAIN(OutOfMemoryTest)
#include "out_of_memory_test.moc"
