// The input field against the toolkit's own line edit: the same keys, clicks, drags and menu
// choices, from the same text and caret, must leave the same text, caret and selection in
// both. Then what the toolkit's line edit cannot show: a long text keeps its caret in view and
// draws the characters next to it, and the text model's history on its own.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <array>
#include <climits>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "component_test.h"
#include "components/edit.h"
#include "components/edit_buffer.h"

// The tests fall into two groups. The first drive a shown field through window events, most of
// them beside a QLineEdit that gets the same actions and serves as the reference. Those whose
// names begin with "buffer" work on an EditBuffer without a window of ours, so a failure there
// points at the text model and not at drawing or event handling.
class EditTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void runsUnderTheNamedKeyScheme();
    void sameAsTheToolkitsLineEdit();
    void whereOursDiffersOnPurpose();
    void breaksAndControlsDrawnAsBlanks();
    void paragraphsStartAtTheirLeadingEdge();
    void longTextKeepsTheCaretInView();
    void longRightToLeftTextScrollsAsTheToolkitsLineEdit();
    void bufferHistory();
    void bufferBoundsItsHistory();
    void bufferClampsRanges();
    void bufferMovesAsTheToolkitsLineEdit();
    void bufferFindsTheWordUnderAClick();
    void bufferReportsChanges();
    void bufferKnowsWhetherItHoldsACharacter();
};

namespace {

// A text with its invisible and non-ASCII characters spelled out, and a run of more than
// eight of one character as <character*count>.
QString shown(const QString& text) {
    const QList<uint> characters = text.toUcs4();
    QString out;
    for (qsizetype i = 0; i < characters.size();) {
        const uint c = characters[i];
        qsizetype run = 1;
        while (i + run < characters.size() && characters[i + run] == c) ++run;
        const QString one =
            c >= 0x20 && c < 0x7f ? QString(QChar(c)) : QStringLiteral("\\u{%1}").arg(c, 0, 16);
        // A run of 3000 letters x is written <x*3000>, which keeps the reports on the long texts
        // readable, while eight or fewer are written out.
        if (run > 8) {
            out += QStringLiteral("<%1*%2>").arg(one).arg(run);
        } else {
            out += one.repeated(run);
        }
        i += run;
    }
    // The quotes make blanks at either end of the text visible in a report.
    return u'"' + out + u'"';
}

// What a user sees of a field: its text, caret and selection, and the context menu's items
// with whether each is enabled when the menu was last opened.
struct State {
    // The snapshot that the comparisons work on. A field's state function fills the text, caret
    // and selection; menu, composing and caretX stay at their defaults until a test that looks at
    // them sets them.
    QString text;
    int cursor = 0;
    QString selected;
    bool hasSelection = false;
    // Empty for an action other than opening the menu, so it takes no part in the comparison
    // there.
    QString menu;
    // The caret is drawn away from its place in the text: inside a composition.
    bool composing = false;
    // Where the caret is drawn, in the field's coordinates, where the comparison looks at it.
    std::optional<int> caretX;

    // Compares member by member. Two states without a caretX are equal in that respect, but one
    // with and one without differ, so both sides of a comparison have to be filled in the same
    // way.
    bool operator==(const State&) const = default;
    QString describe() const {
        QString s = QStringLiteral("%1 caret %2").arg(shown(text)).arg(cursor);
        if (caretX) s += QStringLiteral(" at x %1").arg(*caretX);
        if (composing) s += QStringLiteral(" composing");
        if (hasSelection) s += QStringLiteral(" selected %1").arg(shown(selected));
        if (!menu.isEmpty()) s += QStringLiteral(" menu [%1]").arg(menu);
        return s;
    }
};

// The kinds of action that perform() carries out. A new kind needs a case there and one in
// Action::describe().
enum class Kind {
    Key,
    Type,
    Click,
    ShiftClick,
    DoubleClick,
    TripleClick,
    Drag,
    DoubleClickDrag,
    Clipboard,
    Menu,
    Commit,
    Compose
};

// One user action; mouse positions are caret positions, found in each field's own geometry.
struct Action {
    // Which members count depends on the kind: key and modifiers for Key, text for Type,
    // Clipboard, Commit and Compose, the item's name in text for Menu, at for the clicks, and both
    // at and to for the drags.
    Kind kind = Kind::Key;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    QString text;
    // Positions count UTF-16 units, as the fields' own caret positions do, so the place after the
    // pair in "a\U0001F697b" is 3.
    int at = 0;
    int to = 0;

    QString describe() const {
        QString mods;
        if (modifiers & Qt::ControlModifier) mods += QStringLiteral("Ctrl+");
        if (modifiers & Qt::AltModifier) mods += QStringLiteral("Alt+");
        if (modifiers & Qt::MetaModifier) mods += QStringLiteral("Meta+");
        if (modifiers & Qt::ShiftModifier) mods += QStringLiteral("Shift+");
        switch (kind) {
            case Kind::Key:
                return mods + QKeySequence(key).toString();
            case Kind::Type:
                return QStringLiteral("type %1").arg(shown(text));
            case Kind::Click:
                return QStringLiteral("click %1").arg(at);
            case Kind::ShiftClick:
                return QStringLiteral("Shift+click %1").arg(at);
            case Kind::DoubleClick:
                return QStringLiteral("double-click %1").arg(at);
            case Kind::TripleClick:
                return QStringLiteral("triple-click %1").arg(at);
            case Kind::Drag:
                return QStringLiteral("drag %1..%2").arg(at).arg(to);
            case Kind::DoubleClickDrag:
                return QStringLiteral("double-click %1 and drag to %2").arg(at).arg(to);
            case Kind::Clipboard:
                return QStringLiteral("clipboard %1").arg(shown(text));
            case Kind::Menu:
                return QStringLiteral("menu %1").arg(text);
            case Kind::Commit:
                return QStringLiteral("commit %1").arg(shown(text));
            case Kind::Compose:
                return QStringLiteral("compose %1").arg(shown(text));
        }
        return QString();
    }
};

// This and the helpers after it keep the tables of rows short. They fill the members of Action in
// the order of declaration, so a change to that order has to be carried through all of them.
Action key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Kind::Key, k, modifiers, {}, 0, 0};
}
Action ctrl(Qt::Key k) {
    return key(k, Qt::ControlModifier);
}
Action shift(Qt::Key k) {
    return key(k, Qt::ShiftModifier);
}
Action ctrlShift(Qt::Key k) {
    return key(k, Qt::ControlModifier | Qt::ShiftModifier);
}
Action type(const QString& text) {
    return {Kind::Type, Qt::Key_unknown, {}, text, 0, 0};
}
Action mouse(Kind kind, int at, int to = 0) {
    return {kind, Qt::Key_unknown, {}, {}, at, to};
}
Action clipboard(const QString& text) {
    return {Kind::Clipboard, Qt::Key_unknown, {}, text, 0, 0};
}
// An input method's commit of text, ending any composition.
Action commit(const QString& text) {
    return {Kind::Commit, Qt::Key_unknown, {}, text, 0, 0};
}
// An input method's composition of text, shown at the caret and not yet committed.
Action compose(const QString& text) {
    return {Kind::Compose, Qt::Key_unknown, {}, text, 0, 0};
}
// Opens the context menu with a right click and chooses the item (when it is disabled the
// menu is closed with Escape).
Action menu(const QString& item) {
    return {Kind::Menu, Qt::Key_unknown, {}, item, 0, 0};
}

// The order counts, not only the names: menuItem() turns a name into an index here and picks the
// menu entry at the same index, separators left out. The list must therefore follow the order in
// which both fields build their menus.
const QString kMenuItems[] = {QStringLiteral("Undo"),      QStringLiteral("Redo"),
                              QStringLiteral("Cut"),       QStringLiteral("Copy"),
                              QStringLiteral("Paste"),     QStringLiteral("Delete"),
                              QStringLiteral("Select All")};

// The text a key sends with it, as a keyboard gives it.
QString keyText(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Takes the letter's place in the alphabet, counted from 0, and builds the character from it:
    // Key_C is 2 and gives "c", or "C" with Shift.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const int letter = key - Qt::Key_A;
        // Ctrl with a letter sends a control character, Ctrl+A the code 1 and Ctrl+Z the code 26.
        // Ctrl is looked at before Shift, so Ctrl+Shift+Z sends 26 as well. A field has to keep
        // such a text out of its content.
        if (modifiers & Qt::ControlModifier) return QString(QChar(letter + 1));
        return QString(QChar((modifiers & Qt::ShiftModifier ? 'A' : 'a') + letter));
    }
    switch (key) {
        case Qt::Key_Backspace:
            return QStringLiteral("\b");
        case Qt::Key_Delete:
            return QStringLiteral("\x7f");
        case Qt::Key_Space:
            return QStringLiteral(" ");
        // Arrows, Home, End and the function keys carry no text, and a field must recognise them
        // by the key alone. Digits and punctuation do not come this way: the rows send them
        // through typeText().
        default:
            return QString();
    }
}

void typeText(QWindow* window, const QString& text) {
    // Goes by code points, unlike guitest::type(), which goes by UTF-16 units. A character outside
    // the basic plane so arrives in one key event with both halves in its text, as one character
    // typed.
    for (const uint c : text.toUcs4()) {
        Qt::Key key = Qt::Key_unknown;
        if (c >= '0' && c <= '9') key = static_cast<Qt::Key>(Qt::Key_0 + (c - '0'));
        if (c >= 'a' && c <= 'z') key = static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
        if (c == ' ') key = Qt::Key_Space;
        if (c == ',') key = Qt::Key_Comma;
        // fromUcs4() takes char32_t, while toUcs4() hands out uint, hence the copy.
        const char32_t character = c;
        guitest::click(window, key, Qt::NoModifier, QString::fromUcs4(&character, 1));
    }
}

// Both kinds of field as the test drives them.
struct Field {
    // QWidget itself has no text or caret, so the calls that differ by class are kept as function
    // objects that fieldOf() makes. perform() can then treat both kinds alike.
    QWidget* widget;
    std::function<void(const QString&, int)> reset;
    std::function<State()> state;
    // The x of the caret at each position of the text shown now.
    std::vector<int> caretX;

    // Turns a caret position into the x to click at. A position outside the measured ones goes to
    // the nearest end, and with nothing measured there is no valid index at all, so measure() has
    // to run before an action that uses the mouse.
    int x(int position) const {
        return caretX.at(static_cast<std::size_t>(
            std::clamp<int>(position, 0, static_cast<int>(caretX.size()) - 1)));
    }
};

// Works for a class that offers the same text and caret methods as QLineEdit. The functions keep
// the plain pointer, so the Field must not be used after the widget is gone.
template <typename W>
Field fieldOf(W* widget) {
    Field field;
    field.widget = widget;
    field.reset = [widget](const QString& text, int cursor) {
        // The text first, then the caret: setting a text moves the caret, so the other order would
        // lose the wanted position.
        widget->setText(text);
        widget->setCursorPosition(cursor);
    };
    field.state = [widget] {
        // The values stand in the order of State's members; the last three are the ones a test may
        // fill in itself.
        return State{widget->text(),
                     widget->cursorPosition(),
                     widget->selectedText(),
                     widget->hasSelectedText(),
                     {},
                     false,
                     std::nullopt};
    };
    return field;
}

// Asks the widget itself where its caret is, by the query that input methods use. Both fields are
// measured by the same formula, so the constant shifts both alike and drops out of a comparison
// between them.
int caretXOf(QWidget* widget) {
    return widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() + 5;
}

// Measures where the caret stands at every position of the text, then puts it back.
template <typename W>
void measure(Field& field, W* widget) {
    // The toolkit's line edit places its text when it paints, not when the text is set.
    widget->repaint();
    // The caret is moved through the whole text and has to be put back, because the caller goes on
    // from the position it has set.
    const int cursor = widget->cursorPosition();
    field.caretX.clear();
    // A text of n units has n + 1 caret positions, so the end is included and an empty text still
    // gives one entry.
    for (int i = 0; i <= widget->text().size(); ++i) {
        widget->setCursorPosition(i);
        field.caretX.push_back(caretXOf(widget));
    }
    widget->setCursorPosition(cursor);
}

// The small window of the comparison: the toolkit's line edit above ours, the same font.
struct Window {
    // Owns both fields: adding them to its layout makes them its children, and it deletes them
    // with itself. The two pointers are valid as long as the Window lives.
    QWidget top;
    QLineEdit* lineEdit = new QLineEdit;
    components::Edit* edit = new components::Edit;
    Window() {
        auto* layout = new QVBoxLayout(&top);
        layout->addWidget(lineEdit);
        layout->addWidget(edit);
        // QLineEdit limits its text to 32767 characters by default. Without that limit a text can
        // differ between the two fields only by what an action did to it.
        lineEdit->setMaxLength(INT_MAX);
        top.resize(320, 120);
        top.show();
        QVERIFY(QTest::qWaitForWindowActive(&top));
    }
};

// The menu's items as "text+" when enabled, "text-" when not, shortcuts included.
QString menuState(QMenu* menu) {
    // Separators carry no text and are skipped. An enabled action whose text is "Copy", a tab and
    // "Ctrl+C" becomes "Copy Ctrl+C+", so a shortcut that is missing or named differently shows up
    // as a difference, too.
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        items << action->text().replace(u'\t', u' ') + (action->isEnabled() ? u'+' : u'-');
    }
    return items.join(u',');
}

// Finds an entry by its place and not by its text, which may also hold a mnemonic sign and a
// shortcut. "Paste" has index 4 in kMenuItems and so gives the fifth entry that is not a
// separator.
QAction* menuItem(QMenu* menu, const QString& name) {
    int index = 0;
    // A name that is not in the list gives the index one past the last name, so in a menu of seven
    // entries it finds nothing and the result is null.
    const int wanted = static_cast<int>(
        std::find(std::begin(kMenuItems), std::end(kMenuItems), name) - std::begin(kMenuItems));
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (index++ == wanted) return action;
    }
    return nullptr;
}

// Performs one action on a focused field; returns the menu's state for a menu action.
QString perform(const Field& field, const Action& action) {
    // Keys are sent to the window, which passes them to its focused widget, while mouse and input
    // method events name the widget directly. The field must therefore have the focus before this
    // is called.
    QWidget* widget = field.widget;
    QWindow* window = widget->window()->windowHandle();
    // Half the height hits the single line of text whatever the font.
    const int y = widget->height() / 2;
    switch (action.kind) {
        case Kind::Key:
            guitest::click(window, action.key, action.modifiers,
                           keyText(action.key, action.modifiers));
            break;
        case Kind::Type:
            typeText(window, action.text);
            break;
        case Kind::Click:
            QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, {field.x(action.at), y});
            break;
        case Kind::ShiftClick:
            QTest::mouseClick(widget, Qt::LeftButton, Qt::ShiftModifier, {field.x(action.at), y});
            break;
        case Kind::DoubleClick:
            QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, {field.x(action.at), y});
            break;
        case Kind::TripleClick:
            // A double click and a further press at the same place, with no pause between them,
            // which the fields take for a triple click.
            QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, {field.x(action.at), y});
            QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, {field.x(action.at), y});
            QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, {field.x(action.at), y});
            break;
        case Kind::Drag:
        case Kind::DoubleClickDrag: {
            // Shares the code of the plain drag. One whole click is made here, so the press that
            // begins the drag is the second press of a double click, and the button stays down
            // while the pointer moves.
            if (action.kind == Kind::DoubleClickDrag) {
                QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, {field.x(action.at), y});
                QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier,
                                    {field.x(action.at), y});
                // The test library keeps clicks apart in time; this second press comes as
                // soon after the first as a hand gives it.
                QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
            }
            QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, {field.x(action.at), y});
            // The pointer visits the caret positions one after another, as a hand would pass them,
            // and does not jump to the end.
            const int step = action.to > action.at ? 1 : -1;
            // The target itself is included: a drag from 3 to 8 moves over 4, 5, 6, 7 and 8, one
            // from 9 to 2 over 8 down to 2. With at equal to to the loop makes no move and the
            // drag is a plain click.
            for (int i = action.at + step; i != action.to + step; i += step)
                QTest::mouseMove(widget, {field.x(i), y});
            QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, {field.x(action.to), y});
            break;
        }
        case Kind::Clipboard:
            QGuiApplication::clipboard()->setText(action.text);
            break;
        case Kind::Commit:
        case Kind::Compose: {
            // A composition is carried in the event's preedit text. A commit has an empty one,
            // which ends what was being composed, and brings its text as the commit string. The
            // event goes straight to the widget, so no real input method is involved.
            QInputMethodEvent event(action.kind == Kind::Compose ? action.text : QString(), {});
            if (action.kind == Kind::Commit) event.setCommitString(action.text);
            QApplication::sendEvent(widget, &event);
            break;
        }
        case Kind::Menu: {
            QMenu* opened = guitest::openContextMenu(widget);
            if (opened == nullptr) return QStringLiteral("no menu");
            // Read before the choice is made, since choosing an item may change which of them are
            // enabled.
            const QString state = menuState(opened);
            QAction* item = menuItem(opened, action.text);
            // A disabled item cannot be chosen, and clicking it would leave the menu open; Escape
            // closes it, so the row can go on with the next action.
            if (item != nullptr && item->isEnabled()) {
                QTest::mouseClick(opened, Qt::LeftButton, Qt::NoModifier,
                                  opened->actionGeometry(item).center());
            } else {
                QTest::keyClick(opened, Qt::Key_Escape);
            }
            // The next action may be a key, and a key goes wherever the focus is, so both the
            // menu's end and the focus's return are waited for. A timeout is written into the
            // returned text, which puts it in front of the comparison and the report.
            if (!QTest::qWaitFor([&] {
                    return QApplication::activePopupWidget() == nullptr && widget->hasFocus();
                }))
                return state + QStringLiteral(", menu left open or focus not back");
            return state;
        }
    }
    return QString();
}

// A starting text and caret and the actions done from there. No expected result is given: the
// toolkit's line edit supplies it.
struct Row {
    const char* name;
    QString text;
    int cursor;
    std::vector<Action> actions;
};

// Blanks, a comma, digits and letters give several kinds of word stop. The text has 12 units:
// "345" begins at 3, the comma stands at 6 and "abc" begins at 9.
const QString kNumbers = QStringLiteral("12 345,6 abc");
// Four units, with the pair taking up 1 and 2, so the caret's places around it are 1 and 3.
const QString kCar = QStringLiteral("a\U0001F697b");  // a, a surrogate pair, b
// Also four units: the mark at 2 belongs to the e at 1, so a move over the accented letter goes
// from 1 to 3.
const QString kAccent = QStringLiteral("ne\u0301e");  // e with a combining acute
const QString kWords = QStringLiteral("one two three");
// Two words of four letters and the blank between them, 9 units in all. The first strong character
// is Hebrew, so the paragraph runs from right to left.
const QString kHebrew = QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd");
// The digits at the start have no strong direction, so the Hebrew letters after them decide that
// this paragraph runs from right to left as well.
const QString kMixed = QStringLiteral("12 \u05d0\u05d1 cd");
// Longer than the stretch of text the field lays out around the caret, at the comparison's
// width.
constexpr int kBeyondTheStretch = 1000;
// Runs longer than the stretch of text the field looks at around the caret.
const QString kLongWord = QStringLiteral("ab ") + QString(3000, u'x') + QStringLiteral(" cd");
// The run of 3000 lies between short ends, so a word move that stopped at the edge of the examined
// stretch would halt inside the run and not at its end. The run begins at 3 and ends at 3003.
const QString kLongPunctuation = QStringLiteral("ab ") + QString(3000, u'.') + QStringLiteral("cd");
const QString kLongBlanks = QStringLiteral("ab") + QString(3000, u' ') + QStringLiteral("cd");
// Two runs of 1500 with their border in the middle, at 1500: the place where the word ends and the
// punctuation begins lies beyond the examined stretch when a move starts from the beginning.
const QString kLongMixed = QString(1500, u'x') + QString(1500, u'-') + QStringLiteral(" end");

// The rows on which both fields must agree under either key scheme. The states are compared after
// each action and not just at the end, so a difference that a later action would cover up still
// counts. What the two do differently on purpose is left out of here and stands in
// whereOursDiffersOnPurpose().
std::vector<Row> differentialRows() {
    using Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right,
        Qt::Key_Z, Qt::Key_Y, Qt::Key_A, Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_Insert, Qt::Key_K;
    // A row reads as a small script. In "backspace and delete", from "12345" with the caret at 3,
    // Backspace leaves "1245" at 2, Delete leaves "125" at 2 and the second Backspace "15" at 1.
    // The clipboard is empty when a row begins, so a row that pastes first fills it by a copy, a
    // cut or a clipboard action.
    return {
        // Typing and erasing.
        {"type into empty", "", 0, {type("12,5")}},
        {"type in the middle", "1245", 2, {type("3"), key(Key_Right), type("x")}},
        {"backspace and delete",
         "12345",
         3,
         {key(Key_Backspace), key(Key_Delete), key(Key_Backspace)}},
        {"backspace at start, delete at end",
         "12",
         0,
         {key(Key_Backspace), key(Key_End), key(Key_Delete)}},
        {"backspace over a surrogate pair", kCar, 3, {key(Key_Backspace), key(Key_Backspace)}},
        {"delete over a surrogate pair", kCar, 1, {key(Key_Delete), key(Key_Delete)}},
        {"undo a typed surrogate pair",
         "ab",
         1,
         {type(QStringLiteral("\U0001F697")), key(Key_Left), key(Key_Right), ctrl(Key_Z)}},
        {"backspace and delete with a selection",
         kNumbers,
         4,
         {shift(Key_Right), key(Key_Backspace), shift(Key_Left), key(Key_Delete), ctrl(Key_Z),
          ctrl(Key_Z)}},
        {"type a surrogate pair", "ab", 1, {type(QStringLiteral("\U0001F697")), key(Key_Left)}},
        {"backspace takes the combining mark alone",
         kAccent,
         3,
         {key(Key_Backspace), key(Key_Backspace)}},
        {"delete takes the whole accented letter", kAccent, 1, {key(Key_Delete)}},
        {"left and right over an accented letter and a pair",
         kAccent + kCar,
         0,
         {key(Key_Right), key(Key_Right), key(Key_Right), key(Key_Right), key(Key_Right),
          key(Key_Left), key(Key_Left), key(Key_Left)}},
        // Moving the caret and selecting.
        {"home and end with a selection",
         kNumbers,
         5,
         {shift(Key_Right), key(Key_End), shift(Key_Left), key(Key_Home)}},
        {"home and end", kNumbers, 5, {key(Key_Home), key(Key_End), key(Key_Home)}},
        {"shift home, shift end",
         kNumbers,
         5,
         {shift(Key_Home), shift(Key_End), key(Key_Home), shift(Key_End), shift(Key_Home)}},
        {"left and right",
         kNumbers,
         4,
         {key(Key_Left), key(Key_Left), key(Key_Right), key(Key_Home), key(Key_Left), key(Key_End),
          key(Key_Right)}},
        {"shift left and right",
         kNumbers,
         4,
         {shift(Key_Left), shift(Key_Left), shift(Key_Right), shift(Key_Right), shift(Key_Right)}},
        {"ctrl right over words",
         kNumbers,
         0,
         {ctrl(Key_Right), ctrl(Key_Right), ctrl(Key_Right), ctrl(Key_Right), ctrl(Key_Right),
          ctrl(Key_Right), ctrl(Key_Right)}},
        {"ctrl left over words",
         kNumbers,
         12,
         {ctrl(Key_Left), ctrl(Key_Left), ctrl(Key_Left), ctrl(Key_Left), ctrl(Key_Left),
          ctrl(Key_Left), ctrl(Key_Left)}},
        {"ctrl shift left and right",
         kNumbers,
         5,
         {ctrlShift(Key_Right), ctrlShift(Key_Right), ctrlShift(Key_Left), ctrlShift(Key_Left),
          ctrlShift(Key_Left), ctrlShift(Key_Left)}},
        {"ctrl right and left with a selection",
         kNumbers,
         4,
         {shift(Key_Right), ctrl(Key_Right), shift(Key_Left), shift(Key_Left), ctrl(Key_Left)}},
        {"ctrl left from the middle of a word", kWords, 6, {ctrl(Key_Left), ctrl(Key_Right)}},
        {"ctrl a", kNumbers, 3, {ctrl(Key_A), type("7")}},
        {"ctrl a on empty text", "", 0, {ctrl(Key_A), key(Key_Backspace)}},
        // Erasing words.
        {"ctrl backspace",
         kNumbers,
         12,
         {ctrl(Key_Backspace), ctrl(Key_Backspace), ctrl(Key_Backspace), ctrl(Key_Backspace)}},
        {"ctrl backspace from inside a word", kWords, 6, {ctrl(Key_Backspace)}},
        {"ctrl delete", kNumbers, 0, {ctrl(Key_Delete), ctrl(Key_Delete), ctrl(Key_Delete)}},
        {"ctrl delete from inside a word", kWords, 5, {ctrl(Key_Delete)}},
        {"ctrl backspace undone", kWords, 13, {ctrl(Key_Backspace), ctrl(Key_Z)}},
        {"ctrl delete undone", kWords, 4, {ctrl(Key_Delete), ctrl(Key_Z), ctrl(Key_Y)}},
        {"ctrl u", kNumbers, 5, {ctrl(Qt::Key_U), ctrl(Key_V), ctrl(Key_Z), ctrl(Key_Z)}},
        {"ctrl backspace at the start, ctrl delete at the end",
         kNumbers,
         0,
         {ctrl(Key_Backspace), key(Key_End), ctrl(Key_Delete), ctrl(Key_Z)}},
        {"two ctrl backspaces are two steps",
         kWords,
         13,
         {ctrl(Key_Backspace), ctrl(Key_Backspace), ctrl(Key_Z)}},
        // A right-to-left paragraph: the arrows move the caret the way they point on screen.
        {"right to left: arrows",
         kHebrew,
         2,
         {key(Key_Right), key(Key_Right), key(Key_Left), key(Key_Left), key(Key_Left)}},
        {"right to left: shift arrows",
         kHebrew,
         4,
         {shift(Key_Right), shift(Key_Right), key(Key_End), shift(Key_Left), shift(Key_Left)}},
        {"right to left: ctrl arrows",
         kHebrew,
         0,
         {ctrl(Key_Left), ctrl(Key_Left), ctrl(Key_Right), ctrlShift(Key_Right)}},
        {"right to left: at either end", kHebrew, 0, {key(Key_Right), key(Key_End), key(Key_Left)}},
        {"right to left first, then digits and latin",
         kMixed,
         0,
         {key(Key_Left), key(Key_Left), key(Key_Left), key(Key_Right), key(Key_End),
          key(Key_Right)}},
        // Input methods: a commit is one undo step.
        {"a commit undone", "12", 2, {commit("abc"), ctrl(Key_Z), ctrl(Key_Y)}},
        {"typing then a commit undone",
         "",
         0,
         {type("12"), commit("abc"), ctrl(Key_Z), ctrl(Key_Z)}},
        {"a commit then typing undone", "", 0, {commit("ab"), type("c"), ctrl(Key_Z), ctrl(Key_Z)}},
        {"a commit over a selection undone",
         "12345",
         1,
         {shift(Key_Right), shift(Key_Right), commit("x"), ctrl(Key_Z)}},
        {"two commits undone", "", 0, {commit("ab"), commit("cd"), ctrl(Key_Z), ctrl(Key_Z)}},
        // A composition ends before the caret moves, by a key or a click outside it (no input
        // method commits it here, so it is dropped); a click inside it is the input method's.
        {"a caret move during a composition", "12", 1, {compose("ab"), key(Key_Right)}},
        {"shift home during a composition", "12", 1, {compose("ab"), shift(Key_Home)}},
        {"a click past a composition", "1234", 1, {compose("ab"), mouse(Kind::Click, 4)}},
        {"a click into a composition", "1234", 1, {compose("ab"), mouse(Kind::Click, 2)}},
        {"select all during a composition", "1234", 1, {compose("ab"), ctrl(Key_A)}},
        {"a composition committed", "12", 1, {compose("ab"), commit("xy"), key(Key_Left)}},
        // Keys of the X11 key scheme, most of them nothing under the Windows one: Ctrl+K cuts
        // to the end, Ctrl+U the whole line, Ctrl+D deletes, Ctrl+E goes to the end,
        // Ctrl+Shift+Insert pastes, the Sun keyboards' Copy, Paste, Cut and Undo keys (F16,
        // F18, F20, F14) do their work, Ctrl+Shift+A (Deselect) leaves the selection;
        // Alt+Backspace is Backspace there and undoes under the Windows scheme, where
        // Alt+Shift+Backspace redoes.
        {"ctrl k", kNumbers, 5, {ctrl(Key_K), key(Key_Home), ctrl(Key_V)}},
        {"ctrl k at the end and with a selection",
         kNumbers,
         5,
         {shift(Key_Left), ctrl(Key_K), ctrl(Key_Z), key(Key_End), ctrl(Key_K), ctrlShift(Key_Z)}},
        {"ctrl u, then typing",
         kNumbers,
         5,
         {ctrl(Qt::Key_U), type("7"), ctrl(Key_Z), ctrl(Key_Z)}},
        {"ctrl u on empty text", "", 0, {clipboard("x"), ctrl(Qt::Key_U), ctrl(Key_V)}},
        {"ctrl d and ctrl e",
         kNumbers,
         5,
         {ctrl(Qt::Key_D), ctrl(Qt::Key_E), ctrl(Qt::Key_D), ctrl(Key_Z)}},
        {"ctrl shift a", kNumbers, 3, {ctrl(Key_A), ctrlShift(Key_A), type("x")}},
        {"copy, paste, cut and undo keys",
         kNumbers,
         0,
         {shift(Key_End), key(Qt::Key_F16), key(Key_End), key(Qt::Key_F18), shift(Key_Home),
          key(Qt::Key_F20), key(Qt::Key_F14)}},
        {"ctrl shift insert", kNumbers, 0, {shift(Key_End), ctrl(Key_C), ctrlShift(Key_Insert)}},
        {"alt backspace and alt shift backspace",
         "",
         0,
         {type("12"), key(Key_Backspace, Qt::AltModifier),
          key(Key_Backspace, Qt::AltModifier | Qt::ShiftModifier)}},
        // The rest of the toolkit's key table: Ctrl with Backspace deletes the word before
        // the caret whatever else is held; Backspace with Meta or Shift alone is Backspace,
        // and with Alt too under the X11 key scheme (under the Windows one Alt+Backspace
        // undoes); Ctrl+Shift+Delete and Alt+Delete do nothing.
        {"ctrl shift backspace",
         kWords,
         13,
         {ctrlShift(Key_Backspace), ctrlShift(Key_Backspace), ctrl(Key_Z)}},
        {"ctrl shift backspace from inside a word", kWords, 6, {ctrlShift(Key_Backspace)}},
        {"ctrl alt backspace",
         kWords,
         13,
         {key(Key_Backspace, Qt::ControlModifier | Qt::AltModifier)}},
        {"alt, meta and shift backspace",
         kWords,
         13,
         {key(Key_Backspace, Qt::AltModifier), key(Key_Backspace, Qt::MetaModifier),
          shift(Key_Backspace), ctrl(Key_Z)}},
        {"ctrl shift delete and alt delete",
         kWords,
         4,
         {ctrlShift(Key_Delete), key(Key_Delete, Qt::AltModifier)}},
        // Words longer than what the field looks at around the caret.
        {"ctrl right and left over a long word",
         kLongWord,
         0,
         {ctrl(Key_Right), ctrl(Key_Right), ctrl(Key_Right), ctrl(Key_Left), ctrl(Key_Left),
          ctrl(Key_Left)}},
        {"ctrl shift right and left over long punctuation",
         kLongPunctuation,
         0,
         {ctrlShift(Key_Right), ctrlShift(Key_Right), key(Key_End), ctrlShift(Key_Left),
          ctrlShift(Key_Left)}},
        {"ctrl right and left over long blanks",
         kLongBlanks,
         0,
         {ctrl(Key_Right), ctrl(Key_Right), ctrl(Key_Left), key(Key_End), ctrl(Key_Left),
          ctrl(Key_Left)}},
        {"ctrl right and left over a long word and long punctuation",
         kLongMixed,
         0,
         {ctrl(Key_Right), ctrl(Key_Right), ctrl(Key_Right), ctrl(Key_Left), ctrl(Key_Left),
          ctrl(Key_Left)}},
        {"ctrl backspace and ctrl delete over a long word",
         kLongWord,
         3003,
         {ctrl(Key_Backspace), ctrl(Key_Z), key(Key_Home), key(Key_Right), key(Key_Right),
          key(Key_Right), ctrl(Key_Delete)}},
        {"double-click a long word", kLongWord, 0, {mouse(Kind::DoubleClick, 5), type("y")}},
        // A text longer than the field, scrolled to its end: as it shortens, its end stays at
        // the field's right edge.
        {"backspace at the end of a scrolled text",
         kNumbers.repeated(6),
         0,
         {key(Key_End), key(Key_Backspace), key(Key_Backspace), key(Key_Backspace),
          key(Key_Backspace), key(Key_Backspace), key(Key_Backspace), key(Key_Backspace),
          key(Key_Backspace), key(Key_Backspace), key(Key_Backspace)}},
        // The clipboard.
        {"copy and paste",
         kNumbers,
         0,
         {ctrlShift(Key_Right), ctrl(Key_C), key(Key_End), ctrl(Key_V), ctrl(Key_V)}},
        {"cut and paste",
         kNumbers,
         3,
         {ctrlShift(Key_Right), ctrl(Key_X), key(Key_Home), ctrl(Key_V)}},
        {"copy, cut with nothing selected",
         kNumbers,
         3,
         {clipboard("x"), ctrl(Key_C), ctrl(Key_X), ctrl(Key_V)}},
        {"paste over a selection",
         kNumbers,
         0,
         {clipboard("99"), shift(Key_End), ctrl(Key_V), ctrl(Key_Z), ctrlShift(Key_Z)}},
        {"paste an empty clipboard",
         kNumbers,
         2,
         {clipboard(""), ctrl(Key_V), shift(Key_Right), ctrl(Key_V), ctrl(Key_Z)}},
        {"ctrl insert, shift insert",
         kNumbers,
         0,
         {shift(Key_End), key(Key_Insert, Qt::ControlModifier), key(Key_End), shift(Key_Insert),
          shift(Key_Insert)}},
        {"shift delete",
         kNumbers,
         0,
         {ctrlShift(Key_Right), shift(Key_Delete), key(Key_End), shift(Key_Insert)}},
        {"shift delete with nothing selected", kNumbers, 2, {clipboard("q"), shift(Key_Delete)}},
        // Undo and redo.
        {"undo a typing run", "", 0, {type("123"), ctrl(Key_Z), ctrl(Key_Z), ctrlShift(Key_Z)}},
        {"undo typing runs apart",
         "5",
         1,
         {type("12"), key(Key_Home), type("34"), ctrl(Key_Z), ctrl(Key_Z), ctrl(Key_Z)}},
        {"typing goes on after a caret key that did not move it",
         "5",
         1,
         {type("12"), key(Key_End), type("34"), key(Key_Right), type("6"), ctrl(Key_Z),
          ctrl(Key_Z)}},
        {"undo a backspace run",
         "12345",
         5,
         {key(Key_Backspace), key(Key_Backspace), key(Key_Backspace), ctrl(Key_Z), ctrlShift(Key_Z),
          ctrl(Key_Z)}},
        {"undo a delete run",
         "12345",
         1,
         {key(Key_Delete), key(Key_Delete), ctrl(Key_Z), ctrl(Key_Y), ctrl(Key_Z)}},
        {"backspaces then deletes are two steps",
         "12345",
         3,
         {key(Key_Backspace), key(Key_Backspace), key(Key_Delete), key(Key_Delete), ctrl(Key_Z),
          ctrl(Key_Z), ctrlShift(Key_Z), ctrlShift(Key_Z)}},
        {"typing, erasing, typing",
         "",
         0,
         {type("123"), key(Key_Backspace), key(Key_Backspace), type("45"), ctrl(Key_Z), ctrl(Key_Z),
          ctrl(Key_Z), ctrl(Key_Y), ctrl(Key_Y), ctrl(Key_Y)}},
        {"undo pastes",
         "1",
         1,
         {clipboard("ab"), ctrl(Key_V), ctrl(Key_V), type("c"), ctrl(Key_Z), ctrl(Key_Z),
          ctrl(Key_Z)}},
        {"selection replaced by typing",
         kNumbers,
         3,
         {ctrlShift(Key_Right), type("77"), ctrl(Key_Z), ctrl(Key_Y), ctrl(Key_Z)}},
        {"selection made backwards replaced by typing",
         kNumbers,
         6,
         {shift(Key_Left), shift(Key_Left), type("8"), ctrl(Key_Z), ctrlShift(Key_Z)}},
        {"selection removed by backspace",
         kNumbers,
         0,
         {shift(Key_End), key(Key_Backspace), type("1"), ctrl(Key_Z), ctrl(Key_Z)}},
        {"typing after undo forgets the redo",
         "",
         0,
         {type("12"), ctrl(Key_Z), type("3"), ctrl(Key_Y), ctrl(Key_Z), ctrl(Key_Z)}},
        {"undo with nothing to undo", kNumbers, 2, {ctrl(Key_Z), ctrl(Key_Y), ctrlShift(Key_Z)}},
        {"undo after select all and typing",
         kNumbers,
         12,
         {type("7"), ctrl(Key_A), type("9"), ctrl(Key_Z), ctrl(Key_Z)}},
        {"a removed selection and the typing after it are one step",
         kNumbers,
         0,
         {ctrlShift(Key_Right), key(Key_Delete), type("ab"), ctrl(Key_Z), ctrl(Key_Z)}},
        {"a removed selection and the erasing after it are one step",
         kNumbers,
         6,
         {shift(Key_Left), key(Key_Backspace), key(Key_Backspace), type("7"), ctrl(Key_Z),
          ctrl(Key_Z), ctrl(Key_Z)}},
        {"a removed selection, deletes, then backspaces",
         kNumbers,
         6,
         {shift(Key_Left), key(Key_Delete), key(Key_Delete), key(Key_Backspace), ctrl(Key_Z),
          ctrl(Key_Z), ctrl(Key_Z)}},
        {"cut, then typing",
         kNumbers,
         0,
         {ctrlShift(Key_Right), ctrl(Key_X), type("9"), ctrl(Key_Z), ctrl(Key_Z)}},
        {"ctrl backspace, then typing",
         kWords,
         13,
         {ctrl(Key_Backspace), type("four"), ctrl(Key_Z), ctrl(Key_Z)}},
        {"ctrl k, then typing", kNumbers, 5, {ctrl(Key_K), type("0"), ctrl(Key_Z)}},
        {"menu delete, then typing",
         kNumbers,
         0,
         {shift(Key_End), menu("Delete"), type("4"), ctrl(Key_Z)}},
        {"menu cut, then typing",
         kNumbers,
         0,
         {shift(Key_End), menu("Cut"), type("4"), ctrl(Key_Z)}},
        {"a menu opened and closed between typing",
         "",
         0,
         {type("12"), menu("Redo"), type("3"), ctrl(Key_Z)}},
        {"focus away and back between typing",
         "",
         0,
         {type("12"), key(Qt::Key_Tab), key(Qt::Key_Backtab), type("3"), ctrl(Key_Z)}},
        {"paste, then typing",
         kNumbers,
         0,
         {clipboard("8"), shift(Key_End), ctrl(Key_V), type("4"), ctrl(Key_Z), ctrl(Key_Z)}},
        {"typing goes on after a click where the caret stands",
         "",
         0,
         {type("12"), mouse(Kind::Click, 2), type("3"), ctrl(Key_Z)}},
        // The mouse, in a focused field.
        {"click places the caret",
         kNumbers,
         0,
         {mouse(Kind::Click, 4), mouse(Kind::Click, 0), mouse(Kind::Click, 12), type("x")}},
        {"click drops the selection",
         kNumbers,
         0,
         {shift(Key_End), mouse(Kind::Click, 6), ctrl(Key_A), mouse(Kind::Click, 12)}},
        {"click around a surrogate pair",
         kCar,
         0,
         {mouse(Kind::Click, 1), mouse(Kind::Click, 3), mouse(Kind::ShiftClick, 1),
          key(Key_Delete)}},
        {"click splits typing runs",
         "",
         0,
         {type("123"), mouse(Kind::Click, 1), type("4"), ctrl(Key_Z)}},
        {"shift click",
         kNumbers,
         3,
         {mouse(Kind::ShiftClick, 8), mouse(Kind::ShiftClick, 1), mouse(Kind::Click, 5),
          mouse(Kind::ShiftClick, 5)}},
        {"drag to the right", kNumbers, 0, {mouse(Kind::Drag, 3, 8), type("z"), ctrl(Key_Z)}},
        {"drag to the left",
         kNumbers,
         0,
         {mouse(Kind::Drag, 9, 2), ctrl(Key_C), key(Key_End), ctrl(Key_V)}},
        {"double-click a word",
         kNumbers,
         0,
         {mouse(Kind::DoubleClick, 4), type("q"), mouse(Kind::DoubleClick, 11)}},
        {"double-click a word's start and end",
         kWords,
         0,
         {mouse(Kind::DoubleClick, 4), mouse(Kind::DoubleClick, 7), mouse(Kind::DoubleClick, 13),
          mouse(Kind::DoubleClick, 0)}},
        {"double-click around punctuation",
         kNumbers,
         0,
         {mouse(Kind::DoubleClick, 6), mouse(Kind::DoubleClick, 7), mouse(Kind::DoubleClick, 5)}},
        {"double-click then shift click",
         kWords,
         0,
         {mouse(Kind::DoubleClick, 5), mouse(Kind::ShiftClick, 12)}},
        {"double-click a blank", "one   two", 0, {mouse(Kind::DoubleClick, 4)}},
        {"double-click and drag to the right",
         kWords,
         0,
         {mouse(Kind::DoubleClickDrag, 5, 11), type("x"), ctrl(Key_Z)}},
        {"double-click and drag to the left", kWords, 0, {mouse(Kind::DoubleClickDrag, 9, 2)}},
        {"triple-click then drag",
         kWords,
         0,
         {mouse(Kind::TripleClick, 5), mouse(Kind::Drag, 5, 11)}},
        {"triple-click", kWords, 0, {mouse(Kind::TripleClick, 5), type("n")}},
        // The context menu.
        {"menu on a fresh field",
         kNumbers,
         12,
         {clipboard(""), menu("Undo"), menu("Select All"), menu("Copy")}},
        {"menu cut and paste",
         kNumbers,
         12,
         {ctrlShift(Key_Left), menu("Cut"), key(Key_Home), menu("Paste"), menu("Paste")}},
        {"menu copy", kNumbers, 0, {ctrl(Key_A), menu("Copy"), key(Key_End), menu("Paste")}},
        {"menu undo and redo",
         "",
         0,
         {type("12"), menu("Undo"), menu("Redo"), menu("Redo"), menu("Undo")}},
        {"menu delete",
         kNumbers,
         3,
         {menu("Delete"), shift(Key_Right), menu("Delete"), menu("Undo")}},
        {"menu select all", kNumbers, 3, {menu("Select All"), menu("Select All")}},
        {"menu on empty text", "", 0, {clipboard("5"), menu("Select All"), menu("Paste")}},
        {"menu with an empty clipboard", kNumbers, 3, {clipboard(""), menu("Paste")}},
    };
}

// Rows where the toolkit's line edit follows the X11 key scheme alone: with a selection, Left
// and Right go to its edge (under the Windows scheme it steps from the caret).
std::vector<Row> x11SchemeRows() {
    using Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_A;
    // In the first row, from 5, Shift+End selects 5 to 12 and Left goes to 5; Shift+Home selects 0
    // to 5 and Right goes to 5 again; two Shift+Right select 5 to 7 and Right goes to 7.
    return {
        {"left and right with a selection",
         kNumbers,
         5,
         {shift(Key_End), key(Key_Left), shift(Key_Home), key(Key_Right), shift(Key_Right),
          shift(Key_Right), key(Key_Right)}},
        {"left and right with all selected",
         kNumbers,
         3,
         {ctrl(Key_A), key(Key_Right), ctrl(Key_A), key(Key_Left)}},
    };
}

// The key scheme the platform gives: its bindings of Redo tell Windows and X11 apart.
bool x11Scheme() {
    // The whole list is compared: under the X11 scheme Ctrl+Shift+Z is the single binding of Redo,
    // while the Windows scheme has that one among others, so looking for the one sequence would
    // not tell them apart.
    return QKeySequence::keyBindings(QKeySequence::Redo) ==
           QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
}

}  // namespace

// Runs before each test function, so a text copied by one test cannot be pasted in the next. The
// tests that run several rows clear the clipboard again for each of them.
void EditTest::init() {
    QGuiApplication::clipboard()->clear();
}

void EditTest::runsUnderTheNamedKeyScheme() {
    // Each run names the key scheme its platform gives, whose bindings the comparison below
    // then goes through: "windows" on the offscreen platform, "x11" on xcb.
    const QByteArray scheme = qgetenv("POEZDKA_KEY_SCHEME");
    // An unset variable reads as an empty value and so leads to the skip as well. A plain run of
    // the test program still does the comparison, under whatever scheme the platform has.
    if (scheme != "windows" && scheme != "x11")
        QSKIP("POEZDKA_KEY_SCHEME names no key scheme (windows or x11)");
    // One standard key and the bindings expected of it under each scheme, written as one text. An
    // empty text means that the scheme binds nothing to it.
    struct Case {
        QKeySequence::StandardKey key;
        const char* name;
        const char* windows;
        const char* x11;
    };
    // The order within a text matters, because it is compared with the bindings joined in the
    // order in which Qt lists them. The keys chosen are ones on which the two schemes differ, so a
    // run under the wrong scheme cannot pass.
    const Case cases[] = {
        {QKeySequence::Redo, "Redo", "Ctrl+Y, Alt+Shift+Backspace, Ctrl+Shift+Z", "Ctrl+Shift+Z"},
        {QKeySequence::Undo, "Undo", "Ctrl+Z, Alt+Backspace", "Ctrl+Z, F14"},
        {QKeySequence::DeleteEndOfLine, "DeleteEndOfLine", "", "Ctrl+K"},
        {QKeySequence::DeleteCompleteLine, "DeleteCompleteLine", "", "Ctrl+U"},
        {QKeySequence::Delete, "Delete", "Del", "Del, Ctrl+D"},
        {QKeySequence::MoveToEndOfLine, "MoveToEndOfLine", "End", "End, Ctrl+E"},
        {QKeySequence::Paste, "Paste", "Ctrl+V, Shift+Ins",
         "Ctrl+V, Ctrl+Shift+Ins, Shift+Ins, F18"},
    };
    QStringList failures;
    for (const Case& c : cases) {
        QStringList bound;
        for (const QKeySequence& sequence : QKeySequence::keyBindings(c.key))
            bound << sequence.toString();
        // At this point the scheme is one of the two names, so whatever is not "x11" is "windows".
        const QString expected = QLatin1String(scheme == "x11" ? c.x11 : c.windows);
        const QString got = bound.join(QStringLiteral(", "));
        if (got != expected)
            failures << QStringLiteral("%1: expected %2, got %3")
                            .arg(QLatin1String(c.name), expected, got);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(u'\n' + failures.join(u'\n')));
    // x11Scheme() decides from the bindings of Redo alone which extra rows the comparison gets, so
    // its answer must agree with the scheme that the run names.
    QCOMPARE(x11Scheme(), scheme == "x11");
}

// Plays each row through the line edit and then through our field, keeps a state per action for
// both, and compares the two lists. A row that differs is reported in full and the test goes on,
// so one run shows all the rows that fail.
void EditTest::sameAsTheToolkitsLineEdit() {
    QStringList failures;
    std::vector<Row> rows = differentialRows();
    // These rows hold only where the line edit itself follows the X11 scheme; elsewhere it would
    // give a different reference.
    if (x11Scheme()) {
        const std::vector<Row> more = x11SchemeRows();
        rows.insert(rows.end(), more.begin(), more.end());
    }
    for (const Row& row : rows) {
        // Fresh fields for each row: nothing carries over, not even a click's timing.
        Window window;
        Field expected = fieldOf(window.lineEdit);
        Field got = fieldOf(window.edit);
        // Index 0 holds the line edit's states, the expected ones, and index 1 ours, in the same
        // order as fields below.
        std::vector<State> states[2];
        Field* fields[2] = {&expected, &got};
        // One field goes through the whole row before the other begins. They share a window, and
        // keys reach whichever has the focus, so they cannot take turns action by action without
        // moving the focus in between.
        for (int f = 0; f < 2; ++f) {
            Field& field = *fields[f];
            // The second field must not find what the first one copied.
            QGuiApplication::clipboard()->clear();
            field.widget->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(field.widget->hasFocus());
            // The caret is put at the start before the positions are measured, so a text longer
            // than the field is first shown from its beginning.
            field.reset(row.text, 0);
            // measure() needs the widget's real class, which a Field no longer knows, hence the
            // two branches.
            if (f == 0) {
                measure(field, window.lineEdit);
            } else {
                measure(field, window.edit);
            }
            // Measuring has moved the caret through the whole text. Setting text and caret once
            // more lets both fields begin the row from the same state.
            field.reset(row.text, row.cursor);
            // The measured positions belong to the text that the row starts with. After typing,
            // the caret stands elsewhere for that reason alone, so rows without a composition
            // leave composing false.
            const bool composes =
                std::any_of(row.actions.begin(), row.actions.end(),
                            [](const Action& action) { return action.kind == Kind::Compose; });
            for (const Action& action : row.actions) {
                const QString menuShown = perform(field, action);
                State state = field.state();
                state.menu = menuShown;
                state.caretX = caretXOf(field.widget);
                // The text and its caret position leave out what is being composed, while the
                // caret is drawn inside it. A drawn place that differs from the measured one
                // therefore shows that a composition is still open.
                if (composes) state.composing = *state.caretX != field.x(state.cursor);
                states[f].push_back(state);
            }
        }
        // Past the stretch laid out, our glyphs stand a fraction of a pixel apart from the line
        // edit's, which lays out the whole text: one pixel either way is the same place.
        const int slack = row.text.size() > kBeyondTheStretch ? 1 : 0;
        // Takes b by value because it may change it: when the two carets are close enough, b gets
        // a's place, and the comparison of whole states then decides on everything else. With a
        // slack of 1, carets at 100 and 101 are alike and those at 100 and 102 are not.
        const auto same = [slack](const State& a, State b) {
            if (a.caretX && b.caretX && std::abs(*a.caretX - *b.caretX) <= slack)
                b.caretX = a.caretX;
            return a == b;
        };
        bool alike = true;
        // Both lists hold one state per action, so the same index means the same moment of the
        // row.
        for (std::size_t i = 0; i < row.actions.size(); ++i)
            alike = alike && same(states[0][i], states[1][i]);
        if (alike) continue;
        QString report = QStringLiteral("%1: from %2 caret %3\n")
                             .arg(QLatin1String(row.name), shown(row.text))
                             .arg(row.cursor);
        // The actions are listed from the first to the last, with a star at those after which the
        // fields differ; the first star shows where they parted.
        for (std::size_t i = 0; i < row.actions.size(); ++i) {
            report += QStringLiteral("  %1 %2\n      expected %3\n      got      %4\n")
                          .arg(same(states[0][i], states[1][i]) ? QStringLiteral(" ")
                                                                : QStringLiteral("*"))
                          .arg(row.actions[i].describe(), states[0][i].describe(),
                               states[1][i].describe());
        }
        // Each row on its own: the test's failure message itself is cut short.
        qInfo().noquote() << report;
        failures << QLatin1String(row.name);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("rows differing from the line edit: ") +
                                            failures.join(QStringLiteral(", "))));
}

void EditTest::breaksAndControlsDrawnAsBlanks() {
    // The toolkit's line edit shows a line feed, a line or paragraph separator, any other
    // control character but the tab, and an object replacement as a blank: the caret moves on
    // over each as over a blank, in both fields, and ours looks as with a blank.
    const QString withBlank = QStringLiteral("12 34");
    // One window serves the whole test, so the pictures are taken at the same size and with the
    // same font and can be compared pixel by pixel.
    Window window;
    Field lineEdit = fieldOf(window.lineEdit);
    Field edit = fieldOf(window.edit);
    // Gives the caret's x at all positions of the text, six of them for "12 34". Equal lists mean
    // that the character in the middle is as wide as a blank and that the caret stops before and
    // after it.
    const auto caretsOver = [](Field& field, auto* widget, const QString& text) {
        field.reset(text, 0);
        measure(field, widget);
        return field.caretX;
    };
    // The caret is set to the start for each picture, so the texts are seen from the same place.
    const auto picture = [&](const QString& text) {
        window.edit->setText(text);
        window.edit->setCursorPosition(0);
        return window.edit->grab().toImage();
    };
    // The focus stays on the line edit, so ours is drawn as a field without the focus in each of
    // the pictures.
    window.lineEdit->setFocus();
    // The lists and the picture of the text with a real blank are taken first; the loop measures
    // each special character against them. The line edit has its own list, because the two fields
    // are compared with themselves here and not with each other.
    const std::vector<int> lineEditBlank = caretsOver(lineEdit, window.lineEdit, withBlank);
    const std::vector<int> editBlank = caretsOver(edit, window.edit, withBlank);
    const QImage blankPicture = picture(withBlank);
    QStringList failures;
    for (const char16_t unit :
         {u'\n', u'\r', u'\u0001', u'\u001f', u'\u2028', u'\u2029', u'\ufffc'}) {
        // The character takes the blank's place and is one unit as well, so the positions of both
        // texts correspond one to one.
        const QString text = QStringLiteral("12") + QChar(unit) + QStringLiteral("34");
        const QString name = QStringLiteral("U+%1").arg(static_cast<int>(unit), 4, 16, QChar(u'0'));
        // Checks the reference too: if the toolkit's line edit showed the character in another
        // way, the rule for our field would have lost its ground.
        if (caretsOver(lineEdit, window.lineEdit, text) != lineEditBlank)
            failures << name + QStringLiteral(": the line edit does not show it as a blank");
        if (caretsOver(edit, window.edit, text) != editBlank)
            failures << name + QStringLiteral(": the caret does not move over it as over a blank");
        if (picture(text) != blankPicture)
            failures << name + QStringLiteral(": not drawn as a blank");
        // The blank is a matter of drawing alone; the text that the field gives back keeps the
        // character.
        if (window.edit->text() != text) failures << name + QStringLiteral(": the text changed");
    }
    QVERIFY2(failures.isEmpty(), qPrintable(u'\n' + failures.join(u'\n')));
}

void EditTest::paragraphsStartAtTheirLeadingEdge() {
    // A paragraph that fits starts where its direction leads: a right-to-left one at the
    // right edge, whatever the application's direction, as in the toolkit's line edit; the
    // caret stands where it stands there at every position.
    const auto side = [](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        int left = image.width();
        int right = -1;
        // Only the middle third of the rows is looked at, and four columns are left out at either
        // side, which keeps the field's frame from counting as text.
        for (int y = image.height() / 3; y < 2 * image.height() / 3; ++y) {
            for (int x = 4; x < image.width() - 4; ++x) {
                if (qGray(image.pixel(x, y)) >= 100) continue;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        // right is still -1 when no dark pixel was found; without this check the starting values
        // would read as text at one side.
        if (right < 0) return QStringLiteral("nothing drawn");
        // In a picture 300 wide, ink from 200 to 290 is at the right, ink from 10 to 60 at the
        // left, and ink from 100 to 200 lies across the middle.
        return left > image.width() / 2    ? QStringLiteral("at the right")
               : right < image.width() / 2 ? QStringLiteral("at the left")
                                           : QStringLiteral("across");
    };
    QStringList failures;
    for (const Qt::LayoutDirection application : {Qt::LeftToRight, Qt::RightToLeft}) {
        // Set before the fields are created, and in both directions, because the paragraph's own
        // direction must win in either case. This setting holds for the whole program.
        QGuiApplication::setLayoutDirection(application);
        for (const QString& text : {kHebrew, QStringLiteral("abc 12"), kMixed}) {
            Window window;
            window.lineEdit->setText(text);
            window.edit->setText(text);
            window.edit->setCursorPosition(0);
            window.lineEdit->setCursorPosition(0);
            const QString expected = side(window.lineEdit);
            const QString got = side(window.edit);
            Field lineEdit = fieldOf(window.lineEdit);
            Field edit = fieldOf(window.edit);
            measure(lineEdit, window.lineEdit);
            measure(edit, window.edit);
            // The caret lists find a shift of a few pixels, which the rough answer of side()
            // cannot. side() in turn sees the drawn text, which could stand elsewhere than the
            // caret says.
            if (edit.caretX != lineEdit.caretX) {
                const auto list = [](const std::vector<int>& xs) {
                    QStringList items;
                    for (const int x : xs) items << QString::number(x);
                    return items.join(u' ');
                };
                failures << QStringLiteral(
                                "%1 in a %2 application: the caret at each position "
                                "at x %3 in the line edit, at %4 in ours")
                                .arg(shown(text),
                                     application == Qt::LeftToRight
                                         ? QStringLiteral("left-to-right")
                                         : QStringLiteral("right-to-left"),
                                     list(lineEdit.caretX), list(edit.caretX));
            }
            if (got != expected) {
                failures << QStringLiteral(
                                "%1 in a %2 application: the line edit draws it %3, "
                                "ours %4")
                                .arg(shown(text),
                                     application == Qt::LeftToRight
                                         ? QStringLiteral("left-to-right")
                                         : QStringLiteral("right-to-left"),
                                     expected, got);
            }
        }
    }
    // Back to the usual direction, so that the tests after this one do not run in a mirrored
    // application.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QVERIFY2(failures.isEmpty(), qPrintable(u'\n' + failures.join(u'\n')));
}

void EditTest::whereOursDiffersOnPurpose() {
    // Rules of our own where the toolkit's line edit is not the reference:
    //  - Up and Down move as Left and Right do (the toolkit's line edit ignores them);
    //  - with a selection, Left and Right go to its edge on the side they point to, as text
    //    editors and browsers do: in a left-to-right paragraph Left to its start and Right to
    //    its end, in a right-to-left one Right to its start and Left to its end. Under the X11
    //    key scheme the toolkit's line edit goes to the end on Right and to the start on Left
    //    whichever way the paragraph runs, so the two part in right-to-left text alone; under
    //    the Windows one (the offscreen platform's) it steps from the caret;
    //  - Ctrl+Backspace (with Shift or Alt too) and Ctrl+Delete with a selection delete the
    //    selection alone (the toolkit's line edit also deletes up to the next word stop beyond
    //    the caret);
    //  - redo leaves the caret after what it put back and nothing selected (the toolkit's line
    //    edit may leave it before it, past the end of the text, or with an older selection);
    //  - the selection is painted only while the field has the focus (the toolkit's line edit
    //    paints it in a window that has lost the focus too): gui_keyboard_test,
    //    selectionShowsOnlyWithTheFocus.
    struct Case {
        // One case: the starting text and caret, the actions, and the state expected after the
        // last of them. Unlike in the comparison, the states in between are not looked at.
        const char* name;
        QString text;
        int cursor;
        std::vector<Action> actions;
        State expected;
    };
    using Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End,
        Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Z, Qt::Key_V, Qt::Key_A;
    // Builds an expected state. The flag for a selection follows from whether a selected text was
    // given, so the two cannot contradict each other, and caretX stays empty, as the field's own
    // state function leaves it.
    const auto at = [](const QString& text, int cursor, const QString& selected = {}) {
        return State{text, cursor, selected, !selected.isEmpty(), {}, false, std::nullopt};
    };
    // Some of them worked through: Ctrl+Up from 5 stops at 3, where "345" begins. For
    // Ctrl+Backspace, two Shift+Left from 5 select "34", and only that goes, which leaves "12 5,6
    // abc" with the caret at 3. For the two typing runs, "5" becomes "512" and then "34512"; two
    // undos lead back to "5", and the redo gives "512" with the caret after the "12" that it put
    // back.
    const std::vector<Case> cases = {
        {"Up", kNumbers, 4, {key(Key_Up)}, at(kNumbers, 3)},
        {"Down", kNumbers, 4, {key(Key_Down)}, at(kNumbers, 5)},
        {"Shift+Up", kNumbers, 4, {shift(Key_Up)}, at(kNumbers, 3, "3")},
        {"Shift+Down", kNumbers, 4, {shift(Key_Down)}, at(kNumbers, 5, "4")},
        {"Ctrl+Up", kNumbers, 5, {ctrl(Key_Up)}, at(kNumbers, 3)},
        {"Ctrl+Down", kNumbers, 0, {ctrl(Key_Down)}, at(kNumbers, 3)},
        {"Ctrl+Shift+Down", kNumbers, 0, {ctrlShift(Key_Down)}, at(kNumbers, 3, "12 ")},
        {"Up at the start", kNumbers, 0, {key(Key_Up)}, at(kNumbers, 0)},
        {"Down at the end", kNumbers, 12, {key(Key_Down)}, at(kNumbers, 12)},
        {"Up with a selection", kNumbers, 4, {shift(Key_Right), key(Key_Up)}, at(kNumbers, 4)},
        {"Left with a selection", kNumbers, 5, {shift(Key_End), key(Key_Left)}, at(kNumbers, 5)},
        {"Left with a selection made backwards",
         kNumbers,
         5,
         {shift(Key_Home), key(Key_Left)},
         at(kNumbers, 0)},
        {"Right with a selection", kNumbers, 5, {shift(Key_Home), key(Key_Right)}, at(kNumbers, 5)},
        {"Right with a selection made forwards",
         kNumbers,
         4,
         {shift(Key_Right), shift(Key_Right), key(Key_Right)},
         at(kNumbers, 6)},
        {"Left and Right with all selected",
         kNumbers,
         3,
         {ctrl(Key_A), key(Key_Right), ctrl(Key_A), key(Key_Left)},
         at(kNumbers, 0)},
        {"Right with a selection in a right-to-left paragraph",
         kHebrew,
         4,
         {shift(Key_Left), key(Key_Right)},
         at(kHebrew, 4)},
        {"Left with a selection in a right-to-left paragraph",
         kHebrew,
         4,
         {shift(Key_Right), key(Key_Left)},
         at(kHebrew, 4)},
        {"Ctrl+Backspace with a selection",
         kNumbers,
         5,
         {shift(Key_Left), shift(Key_Left), ctrl(Key_Backspace)},
         at("12 5,6 abc", 3)},
        {"Ctrl+Shift+Backspace with a selection",
         kNumbers,
         5,
         {shift(Key_Left), shift(Key_Left), ctrlShift(Key_Backspace)},
         at("12 5,6 abc", 3)},
        {"Ctrl+Delete with a selection",
         kNumbers,
         5,
         {shift(Key_Right), ctrl(Key_Delete)},
         at("12 34,6 abc", 5)},
        {"redo of a typing run before the text",
         "5",
         1,
         {key(Key_Home), type("34"), ctrl(Key_Z), ctrlShift(Key_Z)},
         at("345", 2)},
        {"redo of the first of two typing runs",
         "5",
         1,
         {type("12"), key(Key_Home), type("34"), ctrl(Key_Z), ctrl(Key_Z), ctrlShift(Key_Z)},
         at("512", 3)},
        {"redo of pastes",
         "1",
         1,
         {clipboard("ab"), ctrl(Key_V), ctrl(Key_V), ctrl(Key_Z), ctrl(Key_Z), ctrlShift(Key_Z)},
         at("1ab", 3)},
        {"redo of typing before a select all",
         kNumbers,
         12,
         {type("7"), ctrl(Key_A), type("9"), ctrl(Key_Z), ctrl(Key_Z), ctrlShift(Key_Z)},
         at(kNumbers + u'7', 13)},
    };
    // One window serves all the cases here, so each case sets the text, the caret and the
    // clipboard anew before its actions.
    Window window;
    Field field = fieldOf(window.edit);
    window.edit->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(window.edit->hasFocus());
    QStringList failures;
    for (const Case& c : cases) {
        QGuiApplication::clipboard()->clear();
        field.reset(c.text, c.cursor);
        QStringList actions;
        for (const Action& action : c.actions) {
            perform(field, action);
            // The names are collected as the actions are done, so that a report tells how its
            // state came about.
            actions << action.describe();
        }
        const State got = field.state();
        if (got == c.expected) continue;
        failures << QStringLiteral("%1: from %2 caret %3, %4\n  expected %5\n  got      %6")
                        .arg(QLatin1String(c.name), shown(c.text))
                        .arg(c.cursor)
                        .arg(actions.join(QStringLiteral(", ")), c.expected.describe(),
                             got.describe());
    }
    // Keys go to the focused widget, so if a case had moved the focus to the line edit above, the
    // cases after it would have been typed there.
    QCOMPARE(QApplication::focusWidget(), window.edit);
    QVERIFY2(failures.isEmpty(), qPrintable(u'\n' + failures.join(u'\n')));
}

namespace {

// The band of the field the text is drawn in, inside the frame: from the field's own caret
// rectangle and its frame width.
QRect textBand(components::Edit* edit) {
    // The frame's width comes from the style in use, so the band fits the field under a different
    // style as well.
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // One pixel more than the frame is taken off at each side, so that the frame's edge is not
    // taken for ink. Meeting the caret's height with this area below keeps the band inside the
    // field.
    const QRect inside = edit->rect().adjusted(frame + 1, frame + 1, -frame - 1, -frame - 1);
    return QRect(inside.left(), caret.top(), inside.width(), caret.height()).intersected(inside);
}

// Whether any pixel in the columns [from, to] of the band is dark: something drawn there.
bool inkedBetween(const QImage& image, const QRect& band, int from, int to) {
    // The columns are cut to the band, so a caller may ask for a stretch beside a caret at the
    // very edge. A stretch that ends before it begins, or lies wholly outside, has no ink.
    for (int x = std::max(from, band.left()); x <= std::min(to, band.right()); ++x) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) return true;
        }
    }
    return false;
}

}  // namespace

void EditTest::longTextKeepsTheCaretInView() {
    // Blanks with a "1" at the end: whether the "1" is drawn shows which end of the text is in
    // view, since nothing else inks the field.
    enum class Drawn {
        BeforeCaret,  // the character just before the caret is drawn there
        OnlyCaret,    // nothing but the caret: the "1" at the end is out of view
        Anything,     // only the caret's place is checked
    };
    struct Step {
        // One stop of the test: what to do, and what must be drawn afterwards. The steps get the
        // field for the mouse and the window for the keys.
        const char* name;
        std::function<void(components::Edit*, QWindow*)> act;
        Drawn drawn;
    };
    const auto pressAt = [](components::Edit* edit, int x) {
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, {x, edit->height() / 2});
    };
    // A drag in steps of a few pixels, as a hand moves, ending outside the field.
    const auto dragTo = [](components::Edit* edit, int from, int to) {
        // Sends the press, the moves and the release by hand, since the field has to see the
        // pointer travel while the button is down.
        const int y = edit->height() / 2;
        QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, {from, y});
        // Stops once the target is no more than 7 pixels away: from 80 to 170 the pointer reports
        // 80, 87 and so on up to 157. The step's sign follows the direction of the drag.
        for (int x = from; std::abs(to - x) > 7; x += to > from ? 7 : -7)
            QTest::mouseMove(edit, {x, y});
        // The pointer then reports its final place, outside the field, five times before the
        // button is released.
        for (int i = 0; i < 5; ++i) QTest::mouseMove(edit, {to, y});
        QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, {to, y});
    };
    const auto keyClick = [](QWindow* w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        guitest::click(w, key, modifiers, keyText(key, modifiers));
    };
    // The steps build on one another and run in this order on one text. "End, type 2" makes the
    // text end in "12", and the "2" stays until "End, Backspace" takes it away, so that there is
    // again a "1" before the caret. Where a step needs a known starting point, its first key is
    // Home, End or Ctrl+A, which does not depend on where the step before left the caret.
    const std::vector<Step> steps = {
        {"End", [&](auto*, QWindow* w) { keyClick(w, Qt::Key_End); }, Drawn::BeforeCaret},
        {"Home", [&](auto*, QWindow* w) { keyClick(w, Qt::Key_Home); }, Drawn::OnlyCaret},
        {"End, type 2",
         [&](auto*, QWindow* w) {
             keyClick(w, Qt::Key_End);
             typeText(w, QStringLiteral("2"));
         },
         Drawn::BeforeCaret},
        {"click near the left edge", [&](auto* e, QWindow*) { pressAt(e, 3); }, Drawn::Anything},
        {"click near the right edge", [&](auto* e, QWindow*) { pressAt(e, e->width() - 4); },
         Drawn::Anything},
        {"Home, click near the right edge",
         [&](auto* e, QWindow* w) {
             keyClick(w, Qt::Key_Home);
             pressAt(e, e->width() - 4);
         },
         Drawn::OnlyCaret},
        {"Home, drag past the right edge",
         [&](auto* e, QWindow* w) {
             keyClick(w, Qt::Key_Home);
             dragTo(e, e->width() / 2, e->width() + 10);
         },
         Drawn::Anything},
        {"End, drag past the left edge",
         [&](auto* e, QWindow* w) {
             keyClick(w, Qt::Key_End);
             dragTo(e, e->width() / 2, -10);
         },
         Drawn::Anything},
        {"End, click in the middle",
         [&](auto* e, QWindow* w) {
             keyClick(w, Qt::Key_End);
             pressAt(e, e->width() / 2);
         },
         Drawn::Anything},
        {"End, Backspace",
         [&](auto*, QWindow* w) {
             keyClick(w, Qt::Key_End);
             keyClick(w, Qt::Key_Backspace);
         },
         Drawn::BeforeCaret},
        {"Home, Shift+End, Right",
         [&](auto*, QWindow* w) {
             keyClick(w, Qt::Key_Home);
             keyClick(w, Qt::Key_End, Qt::ShiftModifier);
             keyClick(w, Qt::Key_Right);
         },
         Drawn::BeforeCaret},
        {"Ctrl+A, Left",
         [&](auto*, QWindow* w) {
             keyClick(w, Qt::Key_A, Qt::ControlModifier);
             keyClick(w, Qt::Key_Left);
         },
         Drawn::OnlyCaret},
    };
    // A small window with the field alone. At a width of 200 with margins of 20 at both sides, the
    // shorter of the two texts is already far too long to fit.
    QWidget top;
    auto* layout = new QHBoxLayout(&top);
    layout->setContentsMargins(20, 10, 20, 10);
    auto* edit = new components::Edit;
    layout->addWidget(edit);
    top.resize(200, 60);
    top.show();
    QVERIFY(QTest::qWaitForWindowActive(&top));
    edit->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    QWindow* window = top.windowHandle();
    QStringList failures;
    // 300 characters lie within the stretch that the field lays out around its caret, 200000 far
    // beyond it, so both the plain and the partial layout have to keep the caret in view.
    for (const int length : {300, 200000}) {
        const QString text = QString(length - 1, u' ') + u'1';
        edit->setText(text);
        edit->setCursorPosition(0);
        for (const Step& step : steps) {
            step.act(edit, window);
            // Measured anew after each step, together with the caret and the picture, so that all
            // three describe the same moment.
            const QRect area = textBand(edit);
            const int caret = caretXOf(edit);
            const QImage image = edit->grab().toImage();
            const QString where = QStringLiteral("%1 characters, %2: caret %3 at x %4 in %5..%6")
                                      .arg(length)
                                      .arg(QLatin1String(step.name))
                                      .arg(edit->cursorPosition())
                                      .arg(caret)
                                      .arg(area.left())
                                      .arg(area.right());
            // With the caret outside, the columns beside it are not in the picture's band and the
            // checks for ink would say nothing, so the step ends here with one report.
            if (caret < area.left() || caret > area.right()) {
                failures << where + QStringLiteral(": the caret is outside the field");
                continue;
            }
            // The caret itself is dark too: looked at apart from its own columns.
            const bool before = inkedBetween(image, area, caret - 8, caret - 2);
            // Everything in the band but the caret's column and the one at either side of it.
            // Blanks leave no ink, so a dark pixel here is a digit from the end of the text.
            const bool elsewhere = inkedBetween(image, area, area.left(), caret - 2) ||
                                   inkedBetween(image, area, caret + 2, area.right());
            if (step.drawn == Drawn::BeforeCaret && !before)
                failures << where + QStringLiteral(": the character before the caret not drawn");
            if (step.drawn == Drawn::OnlyCaret && elsewhere)
                failures << where + QStringLiteral(": the end of the text drawn, out of its place");
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
}

void EditTest::longRightToLeftTextScrollsAsTheToolkitsLineEdit() {
    // A right-to-left paragraph longer than the field, one within the stretch the field lays
    // out around the caret and one far beyond it: after each action the caret and the ink of
    // the text stand where the toolkit's line edit puts them, to the pixel, whichever way the
    // application runs.
    using Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right, Qt::Key_Backspace;
    // Reduces what a field shows to four numbers: the caret's position in the text, its x, and the
    // first and the last column with ink. When no ink is found, the last two are both -1.
    const auto view = [](const Field& field) {
        QWidget* widget = field.widget;
        // Grabbed first: the toolkit's line edit scrolls as it paints.
        const QImage image = widget->grab().toImage();
        const int frame =
            widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
        // The same band as in textBand(), worked out here for a plain QWidget, since the line edit
        // has to be measured as well.
        const QRect caretRect = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QRect inside = widget->rect().adjusted(frame + 1, frame + 1, -frame - 1, -frame - 1);
        const QRect band = QRect(inside.left(), caretRect.top(), inside.width(), caretRect.height())
                               .intersected(inside);
        const int caret = caretXOf(widget);
        // The caret blinks: its own columns are left out of the text's ink.
        int left = -1;
        int right = -1;
        for (int x = band.left(); x <= band.right(); ++x) {
            // Leaving out three columns around the caret makes the result independent of whether
            // the caret happened to be visible when the picture was taken. A glyph's edge hidden
            // there is left out in both fields alike.
            if (std::abs(x - caret) <= 1 || !inkedBetween(image, band, x, x)) continue;
            if (left < 0) left = x;
            right = x;
        }
        return std::array<int, 4>{field.state().cursor, caret, left, right};
    };
    const auto describe = [](const std::array<int, 4>& seen) {
        return QStringLiteral("caret %1 at x %2, ink %3..%4")
            .arg(seen[0])
            .arg(seen[1])
            .arg(seen[2])
            .arg(seen[3]);
    };
    // Past the stretch laid out, our glyphs stand a fraction of a pixel apart from the line
    // edit's, which lays out the whole text: one pixel either way is the same place.
    const auto same = [](const std::array<int, 4>& a, const std::array<int, 4>& b, int slack) {
        // The slack is for pixels alone: a caret at another position in the text is a difference,
        // however near it is drawn.
        if (a[0] != b[0]) return false;
        for (std::size_t i = 1; i < 4; ++i) {
            if (std::abs(a[i] - b[i]) > slack) return false;
        }
        return true;
    };
    const QString word = kHebrew + u' ';
    const QString aleph = QStringLiteral("\u05d0");
    // The same six scripts for a text of whatever length, with the caret at the start, at the end
    // and in the middle. They cover moving, typing and erasing, so scrolling is tested both with
    // the text unchanged and as it grows and shrinks.
    const auto rows = [&](const QString& text) {
        const int size = static_cast<int>(text.size());
        return std::vector<Row>{
            {"from the start", text, 0, {key(Key_End), key(Key_Home), key(Key_End)}},
            {"from the end", text, size, {key(Key_Home), key(Key_End), key(Key_Home)}},
            {"from the middle",
             text,
             size / 2,
             {key(Key_Left), key(Key_Left), key(Key_Right), key(Key_End), key(Key_Home)}},
            {"type at the end",
             text,
             size,
             {type(aleph), type(aleph), key(Key_Backspace), type(QStringLiteral(" "))}},
            {"type at the start", text, 0, {type(aleph), type(aleph), key(Key_Backspace)}},
            {"type in the middle", text, size / 2, {type(aleph), key(Key_Backspace), key(Key_End)}},
        };
    };
    QStringList failures;
    // A word with its blank has 10 units, so the texts are 140 and 2500 characters long. The short
    // one must match to the pixel; the long one is past kBeyondTheStretch and may be one pixel
    // off.
    for (const auto& [application, words, slack] :
         {std::tuple{Qt::LeftToRight, 14, 0}, std::tuple{Qt::LeftToRight, 250, 1},
          std::tuple{Qt::RightToLeft, 14, 0}, std::tuple{Qt::RightToLeft, 250, 1}}) {
        QGuiApplication::setLayoutDirection(application);
        for (const Row& row : rows(word.repeated(words))) {
            // A new window for each row, created after the direction was set, so no scroll
            // position is carried over from the row before.
            Window window;
            Field fields[2] = {fieldOf(window.lineEdit), fieldOf(window.edit)};
            std::vector<std::array<int, 4>> seen[2];
            for (int f = 0; f < 2; ++f) {
                Field& field = fields[f];
                field.widget->setFocus(Qt::OtherFocusReason);
                QTRY_VERIFY(field.widget->hasFocus());
                field.reset(row.text, row.cursor);
                // The view before the first action is kept too, so the list is one longer than the
                // actions; seen[f][0] shows where the text stands right after it was set.
                seen[f].push_back(view(field));
                for (const Action& action : row.actions) {
                    perform(field, action);
                    seen[f].push_back(view(field));
                }
            }
            bool alike = true;
            for (std::size_t i = 0; i < seen[0].size(); ++i)
                alike = alike && same(seen[0][i], seen[1][i], slack);
            if (alike) continue;
            const QString where =
                QStringLiteral("%1 characters in a %2 application, %3")
                    .arg(row.text.size())
                    .arg(application == Qt::LeftToRight ? QStringLiteral("left-to-right")
                                                        : QStringLiteral("right-to-left"),
                         QLatin1String(row.name));
            QString report = QStringLiteral("%1 (caret %2):\n").arg(where).arg(row.cursor);
            for (std::size_t i = 0; i < seen[0].size(); ++i) {
                report += QStringLiteral("  %1 %2\n      expected %3\n      got      %4\n")
                              .arg(same(seen[0][i], seen[1][i], slack) ? u' ' : u'*')
                              .arg(i == 0 ? QStringLiteral("shown") : row.actions[i - 1].describe(),
                                   describe(seen[0][i]), describe(seen[1][i]));
            }
            qInfo().noquote() << report;
            failures << where;
        }
    }
    // Undoes the change to the whole program, so that the tests after this one run from left to
    // right.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("rows differing from the line edit: ") +
                                            failures.join(QStringLiteral(", "))));
}

namespace {

using components::EditBuffer;
using Step = EditBuffer::Step;

// One operation on a buffer, with the way it is written in a report.
struct Op {
    // The name is put together from the actual arguments, so a failing row's report reads as the
    // list of calls that led to it.
    QString name;
    std::function<void(EditBuffer&)> run;
};

// The arguments are captured by value, here and in the helpers after it, because the operation
// runs long after the helper has returned.
Op setText(const QString& t) {
    return {QStringLiteral("setText(%1)").arg(shown(t)), [t](EditBuffer& b) { b.setText(t); }};
}
// Passes Step::Typing, which lets neighbouring calls join into one undo step. inserted() below
// leaves the kind at its default, and such inserts stay steps of their own.
Op typed(const QString& t) {
    return {QStringLiteral("type(%1)").arg(shown(t)),
            [t](EditBuffer& b) { b.insert(t, Step::Typing); }};
}
Op inserted(const QString& t) {
    return {QStringLiteral("insert(%1)").arg(shown(t)), [t](EditBuffer& b) { b.insert(t); }};
}
// Asks for the one unit before the caret, as a range, and not for a whole character as
// eraseBackward() does. At the start the range is -1 to 0, which the buffer cuts down to nothing;
// with a selection, the selection goes instead.
Op backspace() {
    return {QStringLiteral("backspace"),
            [](EditBuffer& b) { b.erase(b.cursor() - 1, b.cursor(), Step::Erasing); }};
}
// The counterpart forwards. At the end of the text the range lies past it, and nothing is erased.
Op deleteKey() {
    return {QStringLiteral("delete"),
            [](EditBuffer& b) { b.erase(b.cursor(), b.cursor() + 1, Step::Deleting); }};
}
// The rows use erased(0, 0) to remove a selection: the range is empty, but a selection takes
// precedence over it. Without a selection the same call does nothing.
Op erased(qsizetype start, qsizetype end) {
    return {QStringLiteral("erase(%1,%2)").arg(start).arg(end),
            [=](EditBuffer& b) { b.erase(start, end); }};
}
Op replaced(qsizetype start, qsizetype end, const QString& t) {
    return {QStringLiteral("replace(%1,%2,%3)").arg(start).arg(end).arg(shown(t)),
            [=](EditBuffer& b) { b.replace(start, end, t); }};
}
// With extend the anchor stays and the selection grows to the new caret; without it both go to the
// same place and nothing remains selected.
Op moved(qsizetype to, bool extend = false) {
    return {QStringLiteral("%1(%2)").arg(extend ? "extend" : "move").arg(to),
            [=](EditBuffer& b) { b.moveCursor(to, extend); }};
}
// The anchor comes first here and the caret second, while BufferState has the caret first.
// selected(3, 1) is a selection made backwards, with its caret at 1.
Op selected(qsizetype anchor, qsizetype cursor) {
    return {QStringLiteral("select(%1,%2)").arg(anchor).arg(cursor),
            [=](EditBuffer& b) { b.setSelection(anchor, cursor); }};
}
Op erasedBackward() {
    return {QStringLiteral("eraseBackward"), [](EditBuffer& b) { b.eraseBackward(); }};
}
Op erasedForward() {
    return {QStringLiteral("eraseForward"), [](EditBuffer& b) { b.eraseForward(); }};
}
Op selectedAll() {
    return {QStringLiteral("selectAll"), [](EditBuffer& b) { b.selectAll(); }};
}
Op undo() {
    return {QStringLiteral("undo"), [](EditBuffer& b) { b.undo(); }};
}
Op redo() {
    return {QStringLiteral("redo"), [](EditBuffer& b) { b.redo(); }};
}

// What a row expects of a buffer, in the order text, caret, anchor, undo, redo. An anchor equal to
// the caret means that nothing is selected.
struct BufferState {
    QString text;
    qsizetype cursor;
    qsizetype anchor;
    bool canUndo;
    bool canRedo;
    bool operator==(const BufferState&) const = default;
    QString describe() const {
        return QStringLiteral("%1 caret %2 anchor %3%4%5")
            .arg(shown(text))
            .arg(cursor)
            .arg(anchor)
            .arg(canUndo ? " undo" : "")
            .arg(canRedo ? " redo" : "");
    }
};

BufferState stateOf(const EditBuffer& b) {
    return {b.text(), b.cursor(), b.anchor(), b.isUndoAvailable(), b.isRedoAvailable()};
}

// Joins the names of the operations for a report, in the order in which they ran.
QString describe(const std::vector<Op>& ops) {
    QStringList names;
    for (const Op& op : ops) names << op.name;
    return names.join(QStringLiteral(", "));
}

struct BufferRow {
    const char* name;
    std::vector<Op> ops;
    BufferState expected;
};

// Runs each row on a buffer of its own and compares the state after the last operation. It gives
// back the failures as one text, empty when there are none, so the calling test can fail once with
// the complete list.
QString checkRows(const std::vector<BufferRow>& rows) {
    QStringList failures;
    for (const BufferRow& row : rows) {
        EditBuffer buffer;
        for (const Op& op : row.ops) op.run(buffer);
        const BufferState got = stateOf(buffer);
        if (got == row.expected) continue;
        failures << QStringLiteral("%1: %2\n  expected %3\n  got      %4")
                        .arg(QLatin1String(row.name), describe(row.ops), row.expected.describe(),
                             got.describe());
    }
    return failures.join(u'\n');
}

}  // namespace

// Checks which edits join into one undo step, what ends a step, and where undo and redo leave
// caret and anchor. Most rows end with a single undo, since the text it leads back to shows how
// much the last step held.
void EditTest::bufferHistory() {
    // setText() leaves the caret at the end, so unless a row moves it, the operations begin at 3.
    const QString s = QStringLiteral("120");
    // In the first row, "4" and "5" join, and one undo leads from "12045" to "120" with nothing
    // more to undo. A caret move in between that really moves splits them, and the same undo stops
    // at "1204". In "undo everything, redo everything" the backspace at 0 is no step: the edits
    // give "1204" and "04", two undos lead to "120", and two redos back to "04". Undoing over a
    // selection brings back its direction as well.
    const std::vector<BufferRow> rows = {
        {"typing joins one step",
         {setText(s), typed("4"), typed("5"), undo()},
         {"120", 3, 3, false, true}},
        {"typing over a selection, undone",
         {setText(s), selected(0, 3), typed("4"), typed("5"), undo()},
         {"120", 3, 0, false, true}},
        {"typing over a selection, redone",
         {setText(s), selected(3, 1), typed("4"), typed("5"), undo(), redo()},
         {"145", 3, 3, true, false}},
        {"a caret move that stays keeps the typing run",
         {setText(s), typed("4"), moved(4), typed("5"), undo()},
         {"120", 3, 3, false, true}},
        {"a caret move that moves splits it",
         {setText(s), typed("4"), moved(0), moved(4), typed("5"), undo()},
         {"1204", 4, 4, true, true}},
        {"typing not at the run's end splits it",
         {setText(s), typed("4"), moved(0), typed("5"), undo()},
         {"1204", 0, 0, true, true}},
        {"backspaces join",
         {setText(s), backspace(), backspace(), undo()},
         {"120", 3, 3, false, true}},
        {"deletes join",
         {setText(s), moved(0), deleteKey(), deleteKey(), undo()},
         {"120", 0, 0, false, true}},
        {"backspace then delete: two steps",
         {setText(s), moved(2), backspace(), deleteKey(), undo()},
         {"10", 1, 1, true, true}},
        {"delete then backspace: two steps",
         {setText(s), moved(1), deleteKey(), backspace(), undo()},
         {"10", 1, 1, true, true}},
        {"typing then backspace: two steps",
         {setText(s), typed("4"), backspace(), undo()},
         {"1204", 4, 4, true, true}},
        {"inserts never join",
         {setText(s), inserted("4"), inserted("5"), undo()},
         {"1204", 4, 4, true, true}},
        {"typing after an insert: a new step",
         {setText(s), inserted("4"), typed("5"), undo()},
         {"1204", 4, 4, true, true}},
        {"undo everything, redo everything",
         {setText(s), typed("4"), moved(0), backspace(), erased(0, 2), undo(), undo(), redo(),
          redo()},
         {"04", 0, 0, true, false}},
        {"an edit after undo forgets the redo",
         {setText(s), typed("4"), undo(), typed("5")},
         {"1205", 4, 4, true, false}},
        {"undo past the start and redo past the end",
         {setText(s), typed("4"), undo(), undo(), redo(), redo()},
         {"1204", 4, 4, true, false}},
        {"setText forgets the history",
         {setText(s), typed("4"), setText("7"), undo()},
         {"7", 1, 1, false, false}},
        {"undo keeps a selection's direction",
         {setText(s), selected(2, 0), erased(0, 0), undo()},
         {"120", 0, 2, false, true}},
        {"an empty erase is no step",
         {setText(s), erased(1, 1), undo()},
         {"120", 3, 3, false, false}},
        {"an empty insert over nothing is no step",
         {setText(s), inserted(""), undo()},
         {"120", 3, 3, false, false}},
        {"a removed selection takes the typing after it",
         {setText(s), selected(0, 2), erased(0, 0), typed("4"), typed("5"), undo()},
         {"120", 2, 0, false, true}},
        {"a removed selection takes the backspaces after it",
         {setText(s), selected(3, 2), backspace(), backspace(), undo()},
         {"120", 2, 3, false, true}},
        {"a removed selection takes the deletes after it",
         {setText(s), selected(0, 1), deleteKey(), deleteKey(), undo()},
         {"120", 1, 0, false, true}},
        {"a removed selection, then a typed run, then backspace",
         {setText(s), selected(0, 3), erased(0, 0), typed("4"), backspace(), undo()},
         {"4", 1, 1, true, true}},
        {"a removed selection is a step of its own after a caret move",
         {setText(s), selected(0, 1), erased(0, 0), moved(2), typed("4"), undo()},
         {"20", 2, 2, true, true}},
        {"an insert after a removed selection is a step of its own",
         {setText(s), selected(0, 1), erased(0, 0), inserted("9"), undo()},
         {"20", 0, 0, true, true}},
        {"endStep ends a typing run",
         {setText(s),
          typed("4"),
          {QStringLiteral("endStep"), [](EditBuffer& b) { b.endStep(); }},
          typed("5"),
          undo()},
         {"1204", 4, 4, true, true}},
        {"endStep ends a removed selection's step",
         {setText(s),
          selected(0, 3),
          erased(0, 0),
          {QStringLiteral("endStep"), [](EditBuffer& b) { b.endStep(); }},
          typed("5"),
          undo()},
         {"", 0, 0, true, true}},
        {"redo of a replacement",
         {setText(s), replaced(0, 2, "99"), moved(0), undo(), redo()},
         {"990", 2, 2, true, false}},
    };
    const QString failures = checkRows(rows);
    QVERIFY2(failures.isEmpty(), qPrintable(u'\n' + failures));
}

// Checks how much replaced text the history holds on to. The rows fit a limit of kHistoryFloor
// units or the field's own length, whichever is larger; past it the oldest steps go first, while
// the newest can still be undone.
void EditTest::bufferBoundsItsHistory() {
    constexpr qsizetype floor = EditBuffer::kHistoryFloor;
    // Twice the floor, so that for these texts the field's length sets the limit and not the
    // floor.
    constexpr qsizetype n = 2 * floor;
    const QString a(n, u'a');
    const QString b(n, u'b');
    const QString c(n, u'c');
    // Worked through with n for the long length: the second paste would make the history hold a
    // and b, 2n units for a field of n, so a is dropped. Typing "1" lengthens the field to n + 1
    // and a stays; a Backspace shortens it to n - 1 while the history grows to n + 1, and a goes.
    // In the short field 3 + (floor - 3) units are just the floor and are kept, and one more is
    // too many. The last row would lose its first step if the undone paste still counted.
    const std::vector<BufferRow> rows = {
        {"a paste over a long text keeps it for one undo",
         {setText(a), selectedAll(), inserted(b), undo()},
         {a, n, 0, false, true}},
        {"a second paste over it drops the oldest text",
         {setText(a), selectedAll(), inserted(b), selectedAll(), inserted(c), undo()},
         {b, n, 0, false, true}},
        {"undo after the drop stops at the newest step, redo brings it back",
         {setText(a), selectedAll(), inserted(b), selectedAll(), inserted(c), undo(), undo(),
          redo()},
         {c, n, n, true, false}},
        {"six pastes keep the last replaced text alone",
         {setText(a), selectedAll(), inserted(b), selectedAll(), inserted(c), selectedAll(),
          inserted(b), selectedAll(), inserted(c), selectedAll(), inserted(b), selectedAll(),
          inserted(c), undo(), undo()},
         {b, n, 0, false, true}},
        {"as much as the field's own length is kept",
         {setText(a), selectedAll(), inserted(b), moved(0), typed("1"), undo(), undo()},
         {a, n, 0, false, true}},
        {"a Backspace that takes the history past the field's length drops the oldest",
         {setText(a), selectedAll(), inserted(b), backspace(), undo(), undo()},
         {b, n, n, false, true}},
        {"a short field keeps up to the floor",
         {setText("120"), selectedAll(), inserted(QString(floor - 3, u'x')), selectedAll(),
          inserted("7"), undo(), undo()},
         {"120", 3, 0, false, true}},
        {"one unit past the floor drops the oldest",
         {setText("120"), selectedAll(), inserted(QString(floor - 2, u'x')), selectedAll(),
          inserted("7"), undo(), undo()},
         {QString(floor - 2, u'x'), floor - 2, 0, false, true}},
        {"an undone step forgotten by an edit no longer counts",
         {setText("120"), selectedAll(), inserted(b), undo(), moved(0), typed("1"), moved(4),
          typed("2"), undo(), undo()},
         {"120", 0, 0, false, true}},
    };
    const QString failures = checkRows(rows);
    QVERIFY2(failures.isEmpty(), qPrintable(u'\n' + failures));
}

// Checks ranges and positions that lie outside the text, and what erasing does at either end, with
// a selection, and with characters of more than one unit.
void EditTest::bufferClampsRanges() {
    const QString s = QStringLiteral("12345");
    // Ends are cut to the text: erasing -4 to 2 takes 0 to 2 and leaves "345". A range that runs
    // backwards counts as empty at its start, so erasing 4 to 2 does nothing, and replacing 3 to 1
    // inserts at 3 and gives "123x45". With 1 to 3 selected, erasing 4 to 5 removes the selection
    // and leaves the given range alone. An operation that removes nothing leaves no step to undo.
    const std::vector<BufferRow> rows = {
        {"move before the start", {setText(s), moved(-3)}, {s, 0, 0, false, false}},
        {"move past the end", {setText(s), moved(9)}, {s, 5, 5, false, false}},
        {"extend past the end", {setText(s), moved(1), moved(99, true)}, {s, 5, 1, false, false}},
        {"select out of range", {setText(s), selected(-1, 8)}, {s, 5, 0, false, false}},
        {"erase out of range", {setText(s), erased(-4, 2)}, {"345", 0, 0, true, false}},
        {"erase past the end", {setText(s), erased(3, 50)}, {"123", 3, 3, true, false}},
        {"erase a reversed range", {setText(s), erased(4, 2)}, {s, 5, 5, false, false}},
        {"erase takes the selection before the range",
         {setText(s), selected(1, 3), erased(4, 5)},
         {"145", 1, 1, true, false}},
        {"replace out of range", {setText(s), replaced(-2, 99, "x")}, {"x", 1, 1, true, false}},
        {"replace a reversed range",
         {setText(s), replaced(3, 1, "x")},
         {"123x45", 4, 4, true, false}},
        {"replace past the end", {setText(s), replaced(9, 12, "x")}, {"12345x", 6, 6, true, false}},
        {"backspace at the start", {setText(s), moved(0), backspace()}, {s, 0, 0, false, false}},
        {"delete at the end", {setText(s), deleteKey()}, {s, 5, 5, false, false}},
        {"eraseBackward at the start",
         {setText(s), moved(0), erasedBackward()},
         {s, 0, 0, false, false}},
        {"eraseForward at the end", {setText(s), erasedForward()}, {s, 5, 5, false, false}},
        {"eraseBackward takes a surrogate pair whole",
         {setText(QStringLiteral("1\U0001F600")), erasedBackward()},
         {"1", 1, 1, true, false}},
        {"eraseBackward takes an accent alone",
         {setText(QStringLiteral("e\u0301")), erasedBackward()},
         {"e", 1, 1, true, false}},
        {"eraseForward takes a letter with its accent",
         {setText(QStringLiteral("e\u0301x")), moved(0), erasedForward()},
         {"x", 0, 0, true, false}},
        {"eraseBackward held down is one step",
         {setText(s), erasedBackward(), erasedBackward(), undo()},
         {s, 5, 5, false, true}},
        {"eraseForward held down is one step",
         {setText(s), moved(0), erasedForward(), erasedForward(), undo()},
         {s, 0, 0, false, true}},
        {"eraseBackward with a selection takes it",
         {setText(s), selected(1, 3), erasedBackward()},
         {"145", 1, 1, true, false}},
    };
    const QString failures = checkRows(rows);
    QVERIFY2(failures.isEmpty(), qPrintable(u'\n' + failures));
}

void EditTest::bufferMovesAsTheToolkitsLineEdit() {
    // Moves by characters and words from every position of each text, against the toolkit's
    // line edit; the long ones run past the stretch the buffer looks at.
    const QString longWord(3000, u'a');
    const QStringList texts = {
        QString(),
        QStringLiteral("ab, cd"),
        QStringLiteral("120 45,5  8"),
        QStringLiteral("a\U0001F600b"),
        QStringLiteral("e\u0301x"),
        QStringLiteral("  lead...trail  "),
        longWord + QStringLiteral(" b"),
        QStringLiteral("b ") + longWord,
        QString(1500, u'x') + QStringLiteral(" ") + QString(1500, u'.') + QStringLiteral("y"),
    };
    // The reference is not shown: these moves depend on its text alone, not on where it would draw
    // it.
    QLineEdit reference;
    reference.setMaxLength(INT_MAX);
    QStringList failures;
    for (const QString& text : texts) {
        EditBuffer buffer;
        buffer.setText(text);
        reference.setText(text);
        // The buffer's answer arrives ready made, while the reference has to be put at the
        // starting position and moved from there, which is why its move comes as a function to
        // call.
        const auto check = [&](const char* move, qsizetype from, qsizetype got,
                               const std::function<void()>& step) {
            reference.setCursorPosition(static_cast<int>(from));
            step();
            const qsizetype expected = reference.cursorPosition();
            // The list stops at 20 entries. One wrong rule could fail at thousands of positions in
            // the long texts and bury the message.
            if (got != expected && failures.size() < 20)
                failures << QStringLiteral("%1 in %2 from %3: expected %4, got %5")
                                .arg(QLatin1String(move), shown(text.left(40)))
                                .arg(from)
                                .arg(expected)
                                .arg(got);
        };
        // The end of the text is included, where the moves forwards must stay put, as those
        // backwards must at 0. The empty text is tried at this single position.
        for (qsizetype from = 0; from <= text.size(); ++from) {
            // The toolkit's moves by characters work on the same layout; those by words cross
            // its whole text, which is what the buffer's must match.
            check("next char", from, buffer.nextPosition(from, false),
                  [&] { reference.cursorForward(false); });
            check("previous char", from, buffer.previousPosition(from, false),
                  [&] { reference.cursorBackward(false); });
            check("next word", from, buffer.nextPosition(from, true),
                  [&] { reference.cursorWordForward(false); });
            check("previous word", from, buffer.previousPosition(from, true),
                  [&] { reference.cursorWordBackward(false); });
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(u'\n' + failures.join(u'\n')));
}

// Checks the word that a double click at a position takes, given as its start and the place just
// past its end.
void EditTest::bufferFindsTheWordUnderAClick() {
    struct Row {
        QString text;
        qsizetype position;
        qsizetype start;
        qsizetype end;
    };
    const QString longWord(3000, u'a');
    // Position 5 in "ab cd" is the end of the text and still gives the word before it, 3 to 5. In
    // "45,5" the comma ends the word, so position 1 gives 0 to 2. In the long words the clicks lie
    // far from at least one end, so the search has to go on past the stretch around the position.
    const std::vector<Row> rows = {
        {QStringLiteral("ab cd"), 0, 0, 2},
        {QStringLiteral("ab cd"), 1, 0, 2},
        {QStringLiteral("ab cd"), 4, 3, 5},
        {QStringLiteral("ab cd"), 5, 3, 5},
        {QStringLiteral("45,5"), 1, 0, 2},
        {longWord, 2500, 0, 3000},
        {longWord + QStringLiteral(" b"), 10, 0, 3000},
        {QStringLiteral("b ") + longWord, 2900, 2, 3002},
    };
    QStringList failures;
    for (const Row& row : rows) {
        EditBuffer buffer;
        buffer.setText(row.text);
        // wordAt() takes a position and leaves the buffer's selection out of it: this checks the
        // search alone, without the mouse.
        const auto [start, end] = buffer.wordAt(row.position);
        if (start != row.start || end != row.end)
            failures << QStringLiteral("%1 at %2: expected %3..%4, got %5..%6")
                            .arg(shown(row.text.left(40)))
                            .arg(row.position)
                            .arg(row.start)
                            .arg(row.end)
                            .arg(start)
                            .arg(end);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(u'\n' + failures.join(u'\n')));
}

// Checks what takeChange() reports of an edit: where it happened, the text that went, and the
// length of what came. Someone who keeps a copy of the text can follow an edit from these without
// comparing the whole text.
void EditTest::bufferReportsChanges() {
    struct Case {
        const char* name;
        std::vector<Op> ops;
        qsizetype position;
        QString removed;
        qsizetype inserted;
    };
    const QString s = QStringLiteral("12345");
    // An undo is reported as the change it makes itself and not as the edit it takes back:
    // replacing 1 to 3 of "12345" by "x" gives "1x45", and its undo removes "x" at 1 and inserts 2
    // units. A new text counts as a replacement from 0 that removes the whole old text. Moving the
    // caret gives an empty change at 0.
    const std::vector<Case> cases = {
        {"setText", {setText(s)}, 0, "", 5},
        {"setText over a text", {setText(s), setText("ab")}, 0, s, 2},
        {"insert over a selection", {setText(s), selected(1, 3), inserted("xyz")}, 1, "23", 3},
        {"backspace", {setText(s), backspace()}, 4, "5", 0},
        {"erase", {setText(s), erased(0, 2)}, 0, "12", 0},
        {"undo of an insert", {setText(s), moved(2), inserted("ab"), undo()}, 2, "ab", 0},
        {"redo of an erase", {setText(s), erased(1, 4), undo(), redo()}, 1, "234", 0},
        {"undo of a replacement", {setText(s), replaced(1, 3, "x"), undo()}, 1, "x", 2},
        {"a caret move changes no text", {setText(s), moved(1)}, 0, "", 0},
    };
    QStringList failures;
    for (const Case& c : cases) {
        EditBuffer buffer;
        // Only the last operation's change is looked at: the ones before are handed over.
        for (std::size_t i = 0; i < c.ops.size(); ++i) {
            // Taking the change clears it, so what the setup did is thrown away just before the
            // operation under test. For a case with a single operation this asks a buffer that has
            // not changed yet.
            if (i + 1 == c.ops.size()) buffer.takeChange();
            c.ops[i].run(buffer);
        }
        const EditBuffer::Change got = buffer.takeChange();
        // Taken at once again: with no edit in between, it must be empty, or the same change would
        // be handed over twice.
        const EditBuffer::Change again = buffer.takeChange();
        const auto describeChange = [](qsizetype position, const QString& removed,
                                       qsizetype inserted) {
            return QStringLiteral("at %1 removed %2 inserted %3")
                .arg(position)
                .arg(shown(removed))
                .arg(inserted);
        };
        const QString expected = describeChange(c.position, c.removed, c.inserted);
        const QString gotText = describeChange(got.position, got.removedText, got.inserted);
        if (gotText != expected) {
            failures << QStringLiteral("%1: %2\n  expected %3\n  got      %4")
                            .arg(QLatin1String(c.name), describe(c.ops), expected, gotText);
        }
        if (!again.removedText.isEmpty() || again.inserted != 0)
            failures << QStringLiteral("%1: a second call still reports a change").arg(c.name);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(u'\n' + failures.join(u'\n')));
}

void EditTest::bufferKnowsWhetherItHoldsACharacter() {
    // After each operation the answer kept from the questions before agrees with a fresh look
    // at the text, for the character asked about all along and for one asked about anew.
    struct Case {
        const char* name;
        std::vector<Op> ops;
    };
    const QString s = QStringLiteral("12,5");
    // The cases add and remove the characters by different ways. In "typed" the comma is there
    // from the beginning to the end, while "7" comes with the third operation and goes with the
    // fourth. "a new text" replaces the content without a single edit, and the last case brings in
    // and removes a character of two units.
    const std::vector<Case> cases = {
        {"typed", {setText(s), typed(","), typed("7"), backspace(), backspace()}},
        {"a selection replaced", {setText(s), selected(1, 3), inserted(",,"), undo(), redo()}},
        {"erased and undone", {setText(s), erased(0, 4), undo(), undo(), redo()}},
        {"replaced", {setText(s), replaced(2, 3, "x"), replaced(0, 0, ","), undo()}},
        {"a new text", {setText(s), setText("99"), typed(","), setText(QString())}},
        {"deleted forward", {setText(s), moved(1), deleteKey(), deleteKey(), undo()}},
        {"outside the basic plane",
         {setText("a\U0001F600"), backspace(), typed("\U0001F600"), erased(1, 2), undo()}},
    };
    // A common character, one that needs a surrogate pair, and one that most of the starting texts
    // lack, so both answers occur.
    const char32_t asked[] = {U',', U'\U0001F600', U'7'};
    QStringList failures;
    for (const Case& c : cases) {
        for (const char32_t character : asked) {
            // A new buffer for each character, so that the questions about one cannot influence
            // what is remembered about another.
            EditBuffer buffer;
            const QString wanted = QString::fromUcs4(&character, 1);
            for (std::size_t i = 0; i < c.ops.size(); ++i) {
                c.ops[i].run(buffer);
                const bool expected = buffer.text().contains(wanted);
                // Asked after each operation and not only at the end, because it is the earlier
                // question that gives the buffer an answer to keep, and the next edit that could
                // leave it out of date.
                if (buffer.contains(character) != expected) {
                    failures << QStringLiteral("%1, after %2 ops: text %3, holds %4: expected %5")
                                    .arg(QLatin1String(c.name))
                                    .arg(i + 1)
                                    .arg(shown(buffer.text()), shown(wanted))
                                    .arg(expected);
                }
            }
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(u'\n' + failures.join(u'\n')));
}

// run() creates the application object and hands back Qt Test's result, which is 0 when no test
// has failed.
int main(int argc, char** argv) {
    EditTest test;
    return guitest::run(test, argc, argv, QStringLiteral("Проба поля"));
}
#include "edit_test.moc"
