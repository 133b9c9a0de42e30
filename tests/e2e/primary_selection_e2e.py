#!/usr/bin/python3
"""The X primary selection from the keyboard, end to end: the real calculator under Xvfb with
openbox, keys and clicks from xdotool.

What a user selects in a field with Shift and the arrows, Shift+Home, Ctrl+A, or with a double
click extended by Shift+Right, is what another program reads as the primary selection
(`primary_selection`, a separate X client) and what a middle click pastes into another field.

    PYTHONPATH=tests/support tests/e2e/primary_selection_e2e.py \\
        --binary build/release/src/app/poezdka --reader build/release/tests/e2e/primary_selection
"""

import os
import sys
import time

import harness
from checks import Failure, SessionError, expect, expect_clean_close, wait_until
from road_e2e import Controls, Window


def run(session, program, args):
    Window(session, program.pid)
    controls = Controls(program.pid)
    edit1, edit2, _ = controls.edits
    wait_until("Edit1 to have the focus at start", lambda: controls.focused(edit1), 10)

    def primary():
        return session.run([args.reader])

    def selection(edit):
        def read():
            text = edit.queryText()
            if text.getNSelections() == 0:
                return ""
            start, end = text.getSelection(0)
            return text.getText(start, end)

        return controls.tree.read(read)

    def keys(*names):
        session.run(["xdotool", "key", "--delay", "40", *names])

    def selected_is(what, wanted, *names):
        keys(*names)
        try:
            wait_until(f"{what}: the primary selection to read {wanted!r}",
                       lambda: primary() == wanted, 10, interval=0.2)
        except SessionError as error:
            raise Failure(f"{error}; it reads {primary()!r}, Edit1 holds "
                          f"{controls.text(edit1)!r} with {selection(edit1)!r} selected") from None
        print(f"ok: {what}: {wanted!r}")

    session.run(["xdotool", "type", "--delay", "40", "abc def"])
    try:
        wait_until("Edit1 to hold «abc def»", lambda: controls.text(edit1) == "abc def", 10)
    except SessionError as error:
        raise Failure(f"{error}; it holds {controls.text(edit1)!r}") from None
    selected_is("Shift+Home", "abc def", "shift+Home")
    selected_is("End, Shift+Left twice", "ef", "End", "shift+Left", "shift+Left")
    # xdotool lets go of Shift before the arrow. Stalled on a loaded machine with the arrow
    # still down past the server's repeat delay (0.66 s), the arrow would repeat as a plain
    # Left that drops the selection; the session runs without auto-repeat, so it does not.
    keys("End")
    session.run(["xdotool", "keydown", "shift", "keydown", "Left", "keyup", "shift"])
    time.sleep(1)
    session.run(["xdotool", "keyup", "Left"])
    selected_is("End, Shift+Left let go 1 s after Shift, Shift+Left", "ef", "shift+Left")
    selected_is("Ctrl+Shift+Left", "def", "End", "ctrl+shift+Left")
    selected_is("Ctrl+A", "abc def", "ctrl+a")

    # A double click on the first word, extended by keys.
    x, y, w, h = controls.extents(edit1)
    session.run(["xdotool", "mousemove", str(x + 8), str(y + h // 2), "click", "--repeat", "2",
                 "--delay", "60", "1"])
    wait_until("the double click: the primary selection to read 'abc'", lambda: primary() == "abc",
               10, interval=0.2)
    selected_is("a double click, Shift+Right twice", "abc d", "shift+Right", "shift+Right")

    # A middle click pastes it into another field.
    x, y, w, h = controls.extents(edit2)
    session.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "2"])
    wait_until("Edit2 to hold the middle-click paste «abc d»",
               lambda: controls.text(edit2) == "abc d", 10)
    print("ok: a middle click in Edit2 pasted «abc d»")
    expect("Edit1 after the paste into Edit2", "abc def", controls.text(edit1))
    expect_clean_close(program, session.press_alt_f4)


def main():
    parser = harness.arguments(__doc__)
    parser.add_argument("--reader", required=True, type=os.path.abspath,
                        help="the primary_selection program")
    args = parser.parse_args()

    def body(session):
        with session.program([args.binary]) as program:
            run(session, program, args)

    return harness.run(body, timeout=args.timeout,
                       skip_without=("Xvfb", "openbox", "xdotool", "dbus-daemon"))


if __name__ == "__main__":
    sys.exit(main())
