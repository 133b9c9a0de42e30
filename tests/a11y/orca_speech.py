#!/usr/bin/python3
"""What Orca says to a user of the calculator, word for word.

Runs Debian's Orca (its default settings, the Russian locale, its speech written down and not
sounded: screen_reader.py) in a private X session with the accessibility bus, starts the
program, types with xdotool and checks, for each step, every utterance Orca makes until it is
idle again: the keys, the captions of the controls the focus moves to, the check box's state,
the two result sentences after each press (also when a second press writes the same ones), the
notice «Ошибка» and the overflow report with their OK, and nothing said twice. Two runs of the
program, each from empty fields: the road of one request and the check box by Space; the
notice and the report.

    PYTHONPATH=tests/support /usr/bin/python3 tests/a11y/orca_speech.py \
        --binary build/release/src/app/poezdka

Exits 77 (skipped) where Orca or the session's tools are not installed, and where the Orca
installed is not version 43 (Debian 12's), whose words and whose settings it knows.
"""

import sys

import harness
from screen_reader import ScreenReader, other_orca

COST = "Поездка в город  и обратно обойдется в 873,6 руб."
FUEL = "расход топлива составит  19,2 л."
COST_ONE_WAY = "Поездка в город обойдется в 436,8 руб."
FUEL_ONE_WAY = "расход топлива составит  9,6 л."
WINDOW = "Поездка в город рамка."
EDIT1 = "Расстояние, км текст."
EDIT2 = "Цена бензина (руб/литр) текст."
EDIT3 = "Потребление бензина (литров на 100 км ) текст."
BUTTON1 = "Вычислить нажимаемая кнопка."
BOX_TITLE = "тревога Поездка в город."
BOX_OK = "OK нажимаемая кнопка."
NEEDS = ("Xvfb", "dbus-daemon", "dbus-send", "openbox", "xprop", "xdotool",
         "/usr/share/dbus-1/services/org.a11y.Bus.service",
         "/usr/lib/python3/dist-packages/pyatspi", "/usr/lib/python3/dist-packages/orca")


def typed(distance, distance_keys):
    """The road from an empty Edit1 to Button1: the distance, «45.5» and «8», each with Enter."""
    return [
        ("type", distance, f"«{distance}» typed into Edit1", distance_keys),
        ("key", "Return", "Enter moves the focus to Edit2", ["return", EDIT2]),
        ("type", "45.5", "«45.5» typed into Edit2 (the field shows «45,5»)",
         ["4", "5", "точка", "5"]),
        ("key", "Return", "Enter moves the focus to Edit3", ["return", EDIT3]),
        ("type", "8", "«8» typed into Edit3", ["8"]),
        ("key", "Return", "Enter moves the focus to Button1", ["return", BUTTON1]),
    ]


# Each row: how xdotool gives the input, the input, the step, Orca's words.
REQUEST_AND_CHECK_BOX = typed("120", ["1", "2", "0"]) + [
    ("key", "Return", "Enter on Button1: the two sentences", ["return", COST, FUEL]),
    ("key", "Return", "Enter on Button1 again: the same two sentences", ["return", COST, FUEL]),
    ("key", "shift+Tab", "Shift+Tab moves the focus to the check box",
     ["левый shift", "туда и обратно кнопка-флажок отмечено."]),
    ("key", "space", "Space clears the check box", ["пробел", "не отмечено"]),
    ("key", "Tab", "Tab moves the focus to Button1", ["табуляция", BUTTON1]),
    ("key", "space", "Space on Button1: the one-way sentences",
     ["пробел", COST_ONE_WAY, FUEL_ONE_WAY]),
]
NOTICE_AND_REPORT = [
    ("key", "Return", "Enter in the empty Edit1 moves the focus to Edit2", ["return", EDIT2]),
    ("key", "Return", "Enter in the empty Edit2 moves the focus to Edit3", ["return", EDIT3]),
    ("key", "Return", "Enter in the empty Edit3 moves the focus to Button1", ["return", BUTTON1]),
    ("key", "Return", "Enter on Button1 with no number: the notice",
     ["return", BOX_TITLE, "Ошибка.", BOX_OK]),
    ("key", "Return", "Enter on OK closes the notice, the focus goes to Edit1",
     ["return", WINDOW, EDIT1]),
] + typed("1E400", ["1", "левый shift", "E", "4", "0", "0"]) + [
    ("key", "Return", "Enter on Button1 with a distance out of range: the report",
     ["return", BOX_TITLE, "Floating point overflow.", BOX_OK]),
    ("key", "Return", "Enter on OK closes the report, the focus is back on Button1",
     ["return", WINDOW, BUTTON1]),
]


def main():
    args = harness.arguments(__doc__, timeout=150).parse_args()
    if why := other_orca():
        print(f"SKIPPED: {why}")
        return harness.SKIP

    def body(session):
        orca = ScreenReader(session)
        orca.start()
        for road, rows in (("the request and the check box", REQUEST_AND_CHECK_BOX),
                           ("the notice and the report", NOTICE_AND_REPORT)):
            print(f"-- {road}")
            with session.program([args.binary]):
                orca.says(lambda: None, [WINDOW, EDIT1], "the window opens, Edit1 focused")
                for kind, value, what, words in rows:
                    options = ["--delay", "40"] if kind == "type" else []
                    orca.says(lambda: session.run(["xdotool", kind, *options, value]), words,
                              what)
            orca.idle()

    return harness.run(body, timeout=args.timeout, skip_without=NEEDS)


if __name__ == "__main__":
    sys.exit(main())
