// What a screen reader reads from the window through Qt's accessibility interface: the name of
// every control, the caption label behind each field, the result labels after a press, the
// notice, and that no control announces a keyboard shortcut. (The change events that tell a
// screen reader to read a label again need a platform accessibility bridge, which the offscreen
// platform has not; the AT-SPI test checks them.)

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/application.h"
#include "gorid/gorid.h"

namespace {

const QString distanceCaption = QStringLiteral("Расстояние, км");
const QString priceCaption = QStringLiteral("Цена бензина (руб/литр)");
const QString consumptionCaption = QStringLiteral("Потребление бензина (литров на 100 км )");
const QString heading = QStringLiteral("Расход топлива в литрах составит:");

QString nameOf(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// Every interface below root, depth first, as a screen reader walks the tree.
void collect(QAccessibleInterface* root, std::vector<QAccessibleInterface*>& out) {
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* child = root->child(i)) {
            out.push_back(child);
            collect(child, out);
        }
    }
}

std::string describe(const std::vector<std::pair<QAccessible::Role, QString>>& items) {
    std::string out;
    for (const auto& [role, text] : items)
        out += "[role " + std::to_string(role) + " \"" + text.toStdString() + "\"] ";
    return out;
}

class AccessibleWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "accessible_names_test";
        static char* argv[] = {name, nullptr};
        application = new components::Application(argc, argv);
        application->setTitle(QStringLiteral("Поездка в город"));
    }

    void SetUp() override {
        form = std::make_unique<gorid::TForm1>();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void TearDown() override { form.reset(); }

    QAccessibleInterface* iface(QObject* object) {
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(object);
        EXPECT_NE(found, nullptr) << object->objectName().toStdString();
        return found;
    }

    // Presses Button1 with the mouse and waits for the handler to finish.
    void press() {
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    static components::Application* application;
    std::unique_ptr<gorid::TForm1> form;
};

components::Application* AccessibleWindow::application = nullptr;

TEST_F(AccessibleWindow, FieldsAreReadByTheirCaptionLabels) {
    struct Case {
        components::Edit* edit;
        components::Label* label;
        QString name;
    };
    const Case cases[] = {{form->Edit1, form->Label1, distanceCaption},
                          {form->Edit2, form->Label2, priceCaption},
                          {form->Edit3, form->Label3, consumptionCaption}};
    for (const Case& c : cases) {
        const std::string field = c.edit->objectName().toStdString();
        QAccessibleInterface* edit = iface(c.edit);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->role(), QAccessible::EditableText) << field;
        EXPECT_EQ(edit->text(QAccessible::Name).toStdString(), c.name.toStdString()) << field;
        const auto labels = edit->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << field << ": labelled by " << labels.size() << " controls";
        EXPECT_EQ(labels.first().first->object(), c.label) << field;
        EXPECT_EQ(labels.first().first->text(QAccessible::Name).toStdString(), c.name.toStdString())
            << field;
    }
    EXPECT_TRUE(iface(form->Edit1)->state().focused) << "Edit1 has the focus at start";
}

TEST_F(AccessibleWindow, CheckBoxButtonLabelsAndWindowAreReadByTheirTexts) {
    struct Case {
        QObject* control;
        QAccessible::Role role;
        QString name;
    };
    const Case cases[] = {
        {form->CheckBox1, QAccessible::CheckBox, QStringLiteral("туда и обратно")},
        {form->Button1, QAccessible::Button, QStringLiteral("Вычислить")},
        {form->Label1, QAccessible::StaticText, distanceCaption},
        {form->Label2, QAccessible::StaticText, priceCaption},
        {form->Label3, QAccessible::StaticText, consumptionCaption},
        {form->Label4, QAccessible::StaticText, QString()},
        {form->Label5, QAccessible::StaticText, heading},
    };
    for (const Case& c : cases) {
        const std::string what = c.control->objectName().toStdString();
        QAccessibleInterface* i = iface(c.control);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->role(), c.role) << what << ": role " << i->role();
        EXPECT_EQ(i->text(QAccessible::Name).toStdString(), c.name.toStdString()) << what;
    }
    EXPECT_EQ(iface(form.get())->text(QAccessible::Name).toStdString(), "Поездка в город");
    EXPECT_EQ(iface(form.get())->role(), QAccessible::Window);
    EXPECT_TRUE(iface(form->CheckBox1)->state().checked);
    EXPECT_TRUE(iface(form->CheckBox1)->state().checkable);
}

// A screen reader walks the tree from the window: each control must be in it exactly once,
// however the window nests its scrolling client area.
TEST_F(AccessibleWindow, EveryControlIsReachableFromTheWindow) {
    std::vector<QAccessibleInterface*> tree;
    collect(iface(form.get()), tree);
    const QObject* controls[] = {form->Edit1,   form->Edit2,  form->Edit3,  form->CheckBox1,
                                 form->Button1, form->Label1, form->Label2, form->Label3,
                                 form->Label4,  form->Label5};
    for (const QObject* control : controls) {
        const auto seen = std::count_if(tree.begin(), tree.end(), [&](QAccessibleInterface* i) {
            return i->object() == control;
        });
        EXPECT_EQ(seen, 1) << control->objectName().toStdString();
    }
}

// No caption carries a mnemonic, so no control may announce a shortcut key.
TEST_F(AccessibleWindow, NoControlAnnouncesAShortcut) {
    QObject* controls[] = {form->Edit1, form->Edit2, form->Edit3, form->CheckBox1, form->Button1};
    for (QObject* control : controls) {
        const std::string what = control->objectName().toStdString();
        QAccessibleInterface* i = iface(control);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->text(QAccessible::Accelerator).toStdString(), "") << what;
        if (QAccessibleActionInterface* actions = i->actionInterface()) {
            // Qt lists a button's shortcut even when it has none, as one empty text.
            for (const QString& action : actions->actionNames()) {
                for (const QString& binding : actions->keyBindingsForAction(action))
                    EXPECT_EQ(binding.toStdString(), "") << what << " " << action.toStdString();
            }
        }
    }
}

TEST_F(AccessibleWindow, ResultLabelsAreReadWithTheirNewTextsAfterEachPress) {
    struct Case {
        bool roundTrip;
        const char* cost;
        const char* fuel;
    };
    const Case cases[] = {
        {true, "Поездка в город  и обратно обойдется в 873,6 руб.",
         "расход топлива составит  19,2 л."},
        {false, "Поездка в город обойдется в 436,8 руб.", "расход топлива составит  9,6 л."},
    };
    QTest::keyClicks(form->Edit1, QStringLiteral("120"));
    QTest::keyClicks(form->Edit2, QStringLiteral("45.5"));
    QTest::keyClicks(form->Edit3, QStringLiteral("8"));
    for (const Case& c : cases) {
        const std::string what = c.roundTrip ? "there and back" : "one way";
        if (form->CheckBox1->isChecked() != c.roundTrip)
            QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        press();
        EXPECT_EQ(nameOf(form->Label4).toStdString(), c.cost) << what;
        EXPECT_EQ(nameOf(form->Label5).toStdString(), c.fuel) << what;
    }
    EXPECT_EQ(nameOf(form->Edit2).toStdString(), priceCaption.toStdString())
        << "a field keeps its caption's name whatever it holds";
    EXPECT_EQ(iface(form->Edit2)->text(QAccessible::Value).toStdString(), "45,5");
}

// The notice is read and closed through its accessible button, as a screen reader user does;
// the focus then goes to the empty price field.
TEST_F(AccessibleWindow, NoticeIsReadAndClosedThroughItsButton) {
    QTest::keyClicks(form->Edit1, QStringLiteral("12"));
    QTest::keyClicks(form->Edit3, QStringLiteral("8"));
    QString dialogTitle;
    std::vector<std::pair<QAccessible::Role, QString>> seen;
    bool pressed = false;
    QTimer inspect;
    inspect.setInterval(20);
    QObject::connect(&inspect, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || pressed) return;
        QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(modal);
        dialogTitle = dialog->text(QAccessible::Name);
        std::vector<QAccessibleInterface*> inner;
        collect(dialog, inner);
        for (QAccessibleInterface* i : inner) {
            if (i->state().invisible) continue;
            if (i->role() == QAccessible::StaticText || i->role() == QAccessible::Button)
                seen.emplace_back(i->role(), i->text(QAccessible::Name));
            if (i->role() == QAccessible::Button && i->actionInterface()) {
                i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                pressed = true;
            }
        }
    });
    // Closes a notice that the accessible button failed to close, so that the test never hangs.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    guard.start(10000);
    inspect.start();
    press();
    inspect.stop();
    ASSERT_TRUE(pressed) << "no notice with a button appeared";
    EXPECT_EQ(dialogTitle.toStdString(), "Поездка в город");
    const std::vector<std::pair<QAccessible::Role, QString>> expected = {
        {QAccessible::StaticText, QStringLiteral("Ошибка")},
        {QAccessible::Button, QStringLiteral("OK")}};
    EXPECT_EQ(seen, expected) << "the notice reads " << describe(seen);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), form->Edit2);
    EXPECT_TRUE(iface(form->Edit2)->state().focused);
}

// What a screen reader reads and changes of a field's text: the text itself, the caret and
// selection, the word at an offset (also deep inside a long text, which the field never lays
// out whole), where a character is drawn, and edits made through the editable-text interface.
TEST_F(AccessibleWindow, FieldTextIsReadAndEditedThroughItsTextInterfaces) {
    struct Case {
        const char* name;
        QString text;
        int offset;  // a character inside the word looked for
        QString word;
        int wordStart;
    };
    const QString longText =
        QString(600'000, u'0') + QStringLiteral(" 45,5 ") + QString(600'000, u'7');
    const Case cases[] = {
        {"short", QStringLiteral("12 345,6 abc"), 4, QStringLiteral("345,6"), 3},
        {"a word at the start", QStringLiteral("120"), 0, QStringLiteral("120"), 0},
        {"a word deep in a long text", longText, 600'002, QStringLiteral("45,5"), 600'001},
    };
    components::Edit* field = form->Edit1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText(c.text);
        QAccessibleInterface* edit = iface(field);
        ASSERT_NE(edit, nullptr);
        QAccessibleTextInterface* text = edit->textInterface();
        QAccessibleEditableTextInterface* editable = edit->editableTextInterface();
        ASSERT_NE(text, nullptr);
        ASSERT_NE(editable, nullptr);
        EXPECT_TRUE(edit->state().editable);
        EXPECT_EQ(text->characterCount(), c.text.size());
        EXPECT_TRUE(edit->text(QAccessible::Value) == c.text);
        EXPECT_EQ(text->text(c.wordStart, c.wordStart + static_cast<int>(c.word.size())), c.word);

        int start = -1;
        int end = -1;
        const QString word = text->textAtOffset(c.offset, QAccessible::WordBoundary, &start, &end);
        EXPECT_EQ(word.trimmed().toStdString(), c.word.toStdString());
        EXPECT_EQ(start, c.wordStart);
        const QString character =
            text->textAtOffset(c.offset, QAccessible::CharBoundary, &start, &end);
        EXPECT_EQ(character, c.text.mid(c.offset, 1));
        EXPECT_EQ(start, c.offset);
        EXPECT_EQ(end, c.offset + 1);

        // The caret and the selection, both ways.
        text->setCursorPosition(c.offset);
        EXPECT_EQ(field->cursorPosition(), c.offset);
        EXPECT_EQ(text->cursorPosition(), c.offset);
        EXPECT_EQ(text->selectionCount(), 0);
        text->setSelection(0, c.wordStart, c.wordStart + static_cast<int>(c.word.size()));
        EXPECT_EQ(field->selectedText(), c.word);
        EXPECT_EQ(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        EXPECT_EQ(start, c.wordStart);
        EXPECT_EQ(end, c.wordStart + c.word.size());
        text->removeSelection(0);
        EXPECT_FALSE(field->hasSelectedText());

        // The character at the caret is drawn inside the field, where a point finds it again.
        text->setCursorPosition(c.offset);
        const QRect box = text->characterRect(c.offset);
        const QRect fieldOnScreen(field->mapToGlobal(QPoint(0, 0)), field->size());
        EXPECT_TRUE(fieldOnScreen.contains(box.center()))
            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        EXPECT_EQ(text->offsetAtPoint(box.topLeft() + QPoint(1, box.height() / 2)), c.offset);

        // Edits: each replaces what it names and nothing else.
        editable->replaceText(c.wordStart, c.wordStart + static_cast<int>(c.word.size()),
                              QStringLiteral("8"));
        QString expected = c.text;
        expected.replace(c.wordStart, c.word.size(), QStringLiteral("8"));
        EXPECT_TRUE(field->text() == expected);
        editable->insertText(0, QStringLiteral("1"));
        expected.prepend(u'1');
        EXPECT_TRUE(field->text() == expected);
        editable->deleteText(0, 1);
        expected.remove(0, 1);
        EXPECT_TRUE(field->text() == expected);
    }
}

}  // namespace
