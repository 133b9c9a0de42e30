/*
 * Builds the calculator's window and links its controls to the calculation code. The constructor
 * creates the controls and binds the handlers; from then on a keystroke or a click collects the
 * state of the controls, hands it to a calc function and applies the result to the window. The
 * rules for input and arithmetic stay in calc, which names controls by an enumeration that is
 * turned into widgets here.
 */
#include "gorid/gorid.h"

#include <QFontDatabase>
#include <functional>
#include <string>
#include <variant>

#include "calc/keystroke.h"
#include "calc/trip.h"
#include "components/announce.h"
#include "components/application.h"

namespace gorid {

// The constructor does not set this pointer, so it stays null until the code that creates the
// window assigns it.
TForm1* Form1 = nullptr;

namespace {

// The window's designed font, "MS Sans Serif", where the system has it; elsewhere Liberation
// Sans, whose "0" is as high at the designed 11 pixels, so the layout keeps its designed pixels.
QString windowFontFamily() {
    const QString designed = QStringLiteral("MS Sans Serif");
    return QFontDatabase::hasFamily(designed) ? designed : QStringLiteral("Liberation Sans");
}

// Turns calc's choice of a control into the widget to focus. Null stands for no change of focus,
// so callers test the result first.
QWidget* controlOf(const TForm1& form, calc::Control control) {
    switch (control) {
        case calc::Control::Edit1:
            return form.Edit1;
        case calc::Control::Edit2:
            return form.Edit2;
        case calc::Control::Edit3:
            return form.Edit3;
        case calc::Control::Button1:
            return form.Button1;
        case calc::Control::none:
            // There is no default label, so a compiler that warns about switches can point out an
            // enumerator added without a case.
            break;
    }
    return nullptr;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : components::Form(parent) {
    using components::Button;
    using components::CheckBox;
    using components::Edit;
    using components::Label;

    setWindowTitle(QStringLiteral("Поездка в город"));
    setWindowIcon(components::Application::pngIcon(
        {QStringLiteral(":/icons/poezdka-32.png"), QStringLiteral(":/icons/poezdka-16.png")}));
    // Position and outer size, title bar and border included. With the frame used as the example
    // in window_manager_frame.h, 535 by 213 pixels remain for the controls; the one reaching
    // furthest right is Edit2, ending at 424 + 73 = 497.
    setDesignedFrame({302, 124, 537, 238});
    setDesignedFont(windowFontFamily(), 11);

    Label1 = create<Label>("Label1", {48, 24, 80, 13});
    Label1->setCaption(QStringLiteral("Расстояние, км"));
    Label2 = create<Label>("Label2", {288, 24, 125, 13});
    Label2->setCaption(QStringLiteral("Цена бензина (руб/литр)"));
    // The caption wraps inside a fixed box that ends at 16 + 115 = 131, short of Edit3, which
    // starts at 144 in the same row.
    Label3 = create<Label>("Label3", {16, 80, 115, 25});
    Label3->setAutoSize(false);
    Label3->setWordWrap(true);
    Label3->setCaption(QStringLiteral("Потребление бензина (литров на 100 км )"));
    // Gets no caption here; its text comes with the first successful calculation.
    Label4 = create<Label>("Label4", {24, 136, 209, 41});
    Label4->setAutoSize(false);
    Label4->setWordWrap(true);
    Label5 = create<Label>("Label5", {296, 96, 178, 13});
    Label5->setCaption(QStringLiteral("Расход топлива в литрах составит:"));

    // One handler serves all three fields and tells them apart by its sender. It holds a plain
    // pointer to this form, so it must not be called after the form is gone.
    const auto editKeyPress = std::bind_front(&TForm1::EditKeyPress, this);
    Edit1 = create<Edit>("Edit1", {136, 16, 73, 21});
    // The tag is how calc::decideKeystroke learns which field the key was typed into, so the
    // numbers 1 to 3 have to agree with what it expects.
    Edit1->setTag(1);
    Edit1->setOnKeyPress(editKeyPress);
    Edit2 = create<Edit>("Edit2", {424, 16, 73, 21});
    Edit2->setTag(2);
    Edit2->setOnKeyPress(editKeyPress);
    Edit3 = create<Edit>("Edit3", {144, 80, 73, 21});
    Edit3->setTag(3);
    Edit3->setOnKeyPress(editKeyPress);

    CheckBox1 = create<CheckBox>("CheckBox1", {376, 56, 97, 17});
    CheckBox1->setText(QStringLiteral("туда и обратно"));
    CheckBox1->setChecked(true);

    Button1 = create<Button>("Button1", {392, 144, 75, 25});
    Button1->setText(QStringLiteral("Вычислить"));
    Button1->setOnClick(std::bind_front(&TForm1::Button1Click, this));

    // The labels are created before the fields, so the pairing waits until both exist.
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label3->setBuddy(Edit3);

    loaded({Edit1, Edit2, Edit3, CheckBox1, Button1});
}

void TForm1::EditKeyPress(QObject* Sender, char32_t& Key) {
    // The sender must be a live Edit: the pointer is dereferenced untested, and another type makes
    // the cast throw std::bad_cast.
    const auto& edit = dynamic_cast<const components::Edit&>(*Sender);
    // Read once per keystroke, so that the search of the text and the decision use the same
    // separator.
    const char32_t separator = components::decimalSeparator();
    const calc::KeyDecision decision = calc::decideKeystroke(
        Key, edit.tag(),
        edit.contains(separator) ? calc::SeparatorInText::yes : calc::SeparatorInText::no,
        separator);
    // Key is a reference, so this assignment is how the decision gets back to the field that
    // raised the event.
    Key = decision.key;
    if (QWidget* target = controlOf(*this, decision.focus)) target->setFocus();
}

void TForm1::Button1Click(QObject*) {
    // Named strings keep the three texts alive throughout the calculation, even if its input only
    // refers to them.
    const std::string distance = Edit1->text().toStdString();
    const std::string price = Edit2->text().toStdString();
    const std::string consumption = Edit3->text().toStdString();
    const calc::TripOutcome outcome = calc::calculateTrip(
        {distance, price, consumption, CheckBox1->isChecked(), components::decimalSeparator()});
    // The outcome holds either the sentences or a rejection. On a rejection both labels keep what
    // they showed before, so an earlier result stays visible.
    if (const auto* sentences = std::get_if<calc::TripSentences>(&outcome)) {
        Label4->setCaption(QString::fromStdString(sentences->cost));
        Label5->setCaption(QString::fromStdString(sentences->fuel));
        components::announce({Label4->text(), Label5->text()});
        return;
    }
    components::showMessage(QStringLiteral("Ошибка"));
    if (QWidget* target = controlOf(*this, std::get<calc::TripRejection>(outcome).focus))
        target->setFocus();
}

}  // namespace gorid
