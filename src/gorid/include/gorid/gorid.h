#pragma once

#include <QObject>

#include "components/button.h"
#include "components/check_box.h"
#include "components/edit.h"
#include "components/form.h"
#include "components/label.h"

namespace gorid {

// The calculator's window: three fields, the round-trip box, the button and five labels at
// their designed places, and the two handlers that carry the core's decisions to them.
class TForm1 : public components::Form {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    components::Edit* Edit1;
    components::Edit* Edit2;
    components::Edit* Edit3;
    components::CheckBox* CheckBox1;
    components::Button* Button1;
    components::Label* Label4;
    components::Label* Label1;
    components::Label* Label2;
    components::Label* Label3;
    components::Label* Label5;

private:
    // A character typed into Edit1, Edit2 or Edit3: the keystroke decision for the field's Tag
    // and whether its whole text holds the separator (asked of the field, which answers
    // without reading its text again), written back into Key, and the focus moved where it
    // says.
    //   Edit2 holds "45", "." typed, separator ","  -> Key becomes ','
    //   Enter (13) in Edit3                        -> the focus goes to Button1, Key stays 13
    void EditKeyPress(QObject* Sender, char32_t& Key);

    // Runs the trip calculation on the three texts and the round-trip box and writes the cost
    // sentence into Label4 and the fuel sentence into Label5; a text that is not a number gets
    // the notice "Ошибка" and the focus goes to the field the calculation names. An overflow
    // goes on to the application's error report.
    void Button1Click(QObject* Sender);
};

// The one main window, created by the application at start-up.
extern TForm1* Form1;

}  // namespace gorid
