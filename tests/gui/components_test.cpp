// The component layer on its own, in a small form of the test's making with handlers of its
// own: an exception from a handler goes to the error report and the loop goes on; labels
// measure their text.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <stdexcept>

#include "component_test.h"
#include "components/application.h"
#include "components/button.h"
#include "components/edit.h"
#include "components/form.h"
#include "components/label.h"

using guitest::BoxCloser;

class ComponentsTest : public QObject {
    Q_OBJECT

private slots:
    void keyPressHandlerFailureReportedAndNothingTyped();
    void clickHandlerFailureReportedAndButtonReleased();
    void handlerSeesEveryCharacterOnce();
    void emptyLabelMeasuredAsABlank();
    void droppedTextGoesInWhereItIsDropped();
};

namespace {

// Given to run() as the application's title, and expected back as the caption of the error boxes.
const QString kTitle = QStringLiteral("Проба компонентов");

// A field and a button, the field focused first.
class SmallForm : public components::Form {
public:
    SmallForm() {
        setDesignedFrame({40, 30, 200, 100});
        setDesignedFont(QStringLiteral("Liberation Sans"), 11);
        edit = create<components::Edit>("Edit1", {10, 10, 100, 21});
        button = create<components::Button>("Button1", {10, 40, 75, 25});
        button->setText(QStringLiteral("Пуск"));
        loaded({edit, button});
    }

    components::Edit* edit;
    components::Button* button;
};

// The members are initialised in the order they stand: the form first, then the two pointers
// copied out of it, and the constructor's body shows it last. Moving the pointers above the form
// would read it before it exists.
struct Window {
    SmallForm widget;
    components::Edit* edit = widget.edit;
    components::Button* button = widget.button;
    Window() {
        widget.show();
        QVERIFY(QTest::qWaitForWindowActive(&widget));
        QCOMPARE(QApplication::focusWidget(), edit);
    }
};

}  // namespace

void ComponentsTest::keyPressHandlerFailureReportedAndNothingTyped() {
    // Must exist before the typing starts: the error box is modal, and the typing cannot return
    // until a timer closes it.
    BoxCloser boxes;
    Window window;
    // Two kinds of failure: an exception with a text, which the report shows with a full stop
    // added, and a thrown int, which carries no text and is reported as "Unknown exception.". Of
    // "1x2y3" the characters whose handler threw are dropped, which leaves "123".
    window.edit->setOnKeyPress([](QObject*, char32_t& key) {
        if (key == U'x') throw std::runtime_error("Disk full");
        if (key == U'y') throw 42;
    });
    guitest::type(window.widget.windowHandle(), QStringLiteral("1x2y3"));
    QCOMPARE(window.edit->text(), QStringLiteral("123"));
    QCOMPARE(boxes.seen().size(), 2u);
    QCOMPARE(boxes.seen()[0].title, kTitle);
    QCOMPARE(boxes.seen()[0].text, QStringLiteral("Disk full."));
    QCOMPARE(boxes.seen()[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.seen()[0].buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(boxes.seen()[1].text, QStringLiteral("Unknown exception."));
}

void ComponentsTest::clickHandlerFailureReportedAndButtonReleased() {
    BoxCloser boxes;
    Window window;
    int clicks = 0;
    window.button->setOnClick([&](QObject* sender) {
        QCOMPARE(sender, window.button);
        // Only the first click throws. The second one proves that the button still works
        // afterwards: two clicks counted, still one box.
        if (++clicks == 1) throw std::runtime_error("Invalid pointer operation");
    });
    QTest::mouseClick(window.button, Qt::LeftButton);
    QCOMPARE(boxes.seen().size(), 1u);
    QCOMPARE(boxes.seen()[0].text, QStringLiteral("Invalid pointer operation."));
    QVERIFY(!window.button->isDown());
    QTest::mouseClick(window.button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(boxes.seen().size(), 1u);
}

void ComponentsTest::handlerSeesEveryCharacterOnce() {
    Window window;
    QList<char32_t> seen;
    window.edit->setOnKeyPress([&](QObject* sender, char32_t& key) {
        QCOMPARE(sender, window.edit);
        seen << key;
        // The key is passed by reference, so the handler can replace it: "1a" is entered as "1b",
        // while the list keeps the 'a' that arrived.
        if (key == U'a') key = U'b';
    });
    QWindow* handle = window.widget.windowHandle();
    guitest::type(handle, QStringLiteral("1a"));
    guitest::click(handle, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    guitest::click(handle, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    guitest::enter(handle);
    guitest::click(handle, Qt::Key_Left);  // no character
    guitest::click(handle, Qt::Key_Tab, Qt::ControlModifier, QStringLiteral("\t"));
    // Backspace (8), Escape (27) and Return (13) reach the handler as characters too. Left carries
    // no text and Ctrl+Tab is not passed on, so neither is listed. Backspace then removed the "b",
    // which leaves "1".
    QCOMPARE(seen, (QList<char32_t>{U'1', U'a', 8, 27, 13}));
    QCOMPARE(window.edit->text(), QStringLiteral("1"));
    QCOMPARE(QApplication::focusWidget(), window.edit);
}

void ComponentsTest::emptyLabelMeasuredAsABlank() {
    QWidget parent;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    parent.setFont(font);
    components::Label label(&parent);
    label.move(5, 7);
    label.setCaption(QString());
    QCOMPARE(label.geometry(),
             QRect(QPoint(5, 7), QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral(" "))));
    // Guards the comparison above against a font that measures a blank as nothing: the size must
    // be real, and narrower than it is high.
    QVERIFY(label.width() > 0 && label.width() < label.height());
    label.setCaption(QStringLiteral("Расстояние, км"));
    QCOMPARE(label.size(), QFontMetrics(font).size(Qt::TextSingleLine, label.text()));
    // The label takes its font from the parent, so changing it there must make the label measure
    // again without moving.
    font.setPixelSize(14);
    parent.setFont(font);
    QCOMPARE(label.pos(), QPoint(5, 7));
    QCOMPARE(label.size(), QFontMetrics(font).size(Qt::TextSingleLine, label.text()));
}

void ComponentsTest::droppedTextGoesInWhereItIsDropped() {
    Window window;
    components::Edit* field = window.edit;
    field->setText(QStringLiteral("120"));
    // Between "1" and "20", where the caret stands after the first character.
    field->setCursorPosition(1);
    const QPoint between = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    // The caret is moved away to the end, so the text can land after the "1" only if the field
    // works the place out from the drop's point.
    field->setCursorPosition(3);
    QMimeData data;
    data.setText(QStringLiteral("45"));
    // Enter, move and drop come in the order the system sends them, over the same point. The move
    // takes the caret to 1 already, and the drop inserts two characters there: "1" + "45" + "20",
    // with the caret at 1 + 2 = 3.
    QDragEnterEvent enter(between, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(between, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &move);
    QVERIFY(move.isAccepted());
    QCOMPARE(field->cursorPosition(), 1);
    QDropEvent drop(between, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(field->text(), QStringLiteral("14520"));
    QCOMPARE(field->cursorPosition(), 3);
    // Undone as one step.
    guitest::click(window.widget.windowHandle(), Qt::Key_Z, Qt::ControlModifier,
                   QStringLiteral("\x1a"));
    QCOMPARE(field->text(), QStringLiteral("120"));

    // Something other than text is not taken.
    QMimeData image;
    image.setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    // The refusal has to come at the enter event, which is where the source learns whether the
    // target takes the data.
    QDragEnterEvent refused(between, Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &refused);
    QVERIFY(!refused.isAccepted());
}

int main(int argc, char** argv) {
    ComponentsTest test;
    return guitest::run(test, argc, argv, kTitle);
}
#include "components_test.moc"
