#!/usr/bin/python3
"""End-to-end run of the real calculator binary natively on Wayland (a headless sway).

The program starts in the user's default environment for a Wayland session: WAYLAND_DISPLAY
set, no DISPLAY, no Qt variables, so that Qt opens its window through its Wayland platform
plugin. The run checks that the window is a native Wayland window of the designed size
537 x 238 (placed wherever the compositor puts it), types the road of one request with wtype
and reads the fields, the focus and the two result sentences back over AT-SPI, brings up the
overflow report and the notice "Ошибка" and closes each with Enter, checks where the focus
goes afterwards, keeps a screenshot (grim) and closes the window with Alt+F4: exit code 0.

    PYTHONPATH=tests/support tests/e2e/wayland_e2e.py --binary build/release/src/app/poezdka \
        --screenshot build/release/wayland.png
"""

import sys
import time

import harness
from checks import Failure, SessionError, expect, expect_clean_close, wait_until
from road_e2e import COST, FUEL, HEADING, TITLE, Controls
from session import lsan_without_teardown
from waylandsession import WaylandSession

APP_ID = "org.poezdka.Calculator"
DESIGNED_SIZE = (537, 238)


def box_texts(controls, app_pid):
    """The labels of the program's message boxes open now (dialogs and alerts on AT-SPI)."""
    tree = controls.tree
    app = tree.application(app_pid)
    if app is None:
        return []
    texts = []
    for window in tree.children(app):
        if tree.role_name(window) not in ("dialog", "alert"):
            continue
        if not tree.has(window, tree.pyatspi.STATE_SHOWING):
            continue
        for node in tree.walk(window, depth_limit=8):
            if tree.role_name(node) == "label" and tree.name(node):
                texts.append(tree.name(node))
    return texts


def road(session, program, args):
    pid = program.pid
    window = wait_until("the program's window in sway's tree",
                        lambda: session.windows(pid), 30)
    if len(window) != 1:
        raise Failure(f"expected one window of the program, got {len(window)}")
    window = window[0]
    expect("the window's shell (a native Wayland window, not XWayland)", "xdg_shell",
           window.get("shell"))
    expect("the window's app_id", APP_ID, window.get("app_id"))
    expect("the window's title", TITLE, window.get("name"))
    geometry = window["geometry"]
    expect("the window's size", DESIGNED_SIZE, (geometry["width"], geometry["height"]))
    print(f"ok: placed by the compositor at {window['rect']['x']},{window['rect']['y']}")

    controls = Controls(pid)
    edit1, edit2, edit3 = controls.edits
    label4, label5 = controls.label4, controls.label5
    wait_until("Edit1 to have the focus at start", lambda: controls.focused(edit1), 10)
    expect("Label5 at start", HEADING, controls.name(label5))

    def focus_map():
        return {"Edit1": edit1, "Edit2": edit2, "Edit3": edit3,
                "CheckBox1": controls.check_box, "Button1": controls.button}

    def step(keys, what, done):
        session.keys(*keys)
        try:
            wait_until(what, done, 15)
        except SessionError as error:
            raise Failure(f"{error}; fields now {[controls.text(e) for e in controls.edits]}, "
                          f"Label4 {controls.name(label4)!r}, Label5 {controls.name(label5)!r}, "
                          f"{len(session.windows(pid))} window(s), message boxes "
                          f"{box_texts(controls, pid)}, focus on "
                          f"{[n for n, c in focus_map().items() if controls.focused(c)]}")
        print(f"ok: {what}")

    step(["120"], "Edit1 shows «120»", lambda: controls.text(edit1) == "120")
    step(["-k", "Return"], "Enter moves the focus to Edit2", lambda: controls.focused(edit2))
    step(["45.5"], "Edit2 shows «45,5» (the full stop typed the comma)",
         lambda: controls.text(edit2) == "45,5")
    step(["-k", "Return"], "Enter moves the focus to Edit3", lambda: controls.focused(edit3))
    step(["8"], "Edit3 shows «8»", lambda: controls.text(edit3) == "8")
    step(["-k", "Return"], "Enter moves the focus to Button1",
         lambda: controls.focused(controls.button))
    time.sleep(0.5)
    expect("Label4 after the Enter that only focused Button1", "", controls.name(label4))
    step(["-k", "Return"], "the second Enter on Button1 writes both sentences",
         lambda: controls.name(label4) == COST and controls.name(label5) == FUEL)
    expect("the focus after the press", True, controls.focused(controls.button))
    rect = session.windows(pid)[0]["rect"]
    session.screenshot(args.screenshot, (rect["x"], rect["y"], rect["width"], rect["height"]))
    print(f"ok: screenshot of the result in {args.screenshot}")

    # The report: Tab from Button1 enters Edit1 with its text selected, and a distance beyond
    # the range of a double replaces it.
    step(["-k", "Tab"], "Tab from Button1 moves the focus to Edit1",
         lambda: controls.focused(edit1))
    step(["1E400", "-M", "shift", "-k", "Tab", "-m", "shift"],
         "Edit1 holds «1E400» and Shift+Tab moves the focus to Button1",
         lambda: controls.text(edit1) == "1E400" and controls.focused(controls.button))
    step(["-k", "Return"], "the press shows the report «Floating point overflow.»",
         lambda: box_texts(controls, pid) == ["Floating point overflow."]
         and len(session.windows(pid)) == 2)
    step(["-k", "Return"], "Enter closes the report and the focus is back on Button1",
         lambda: len(session.windows(pid)) == 1 and controls.focused(controls.button))

    # The notice: a distance that is not a number; the calculation then names Edit3.
    step(["-k", "Tab", "x", "-M", "shift", "-k", "Tab", "-m", "shift"],
         "Edit1 holds «x» and the focus is on Button1",
         lambda: controls.text(edit1) == "x" and controls.focused(controls.button))
    step(["-k", "Return"], "the press shows the notice «Ошибка»",
         lambda: box_texts(controls, pid) == ["Ошибка"] and len(session.windows(pid)) == 2)
    step(["-k", "Return"], "Enter closes the notice and the focus goes to Edit3",
         lambda: len(session.windows(pid)) == 1 and controls.focused(edit3))
    expect("Label4 after the report and the notice", COST, controls.name(label4))

    expect_clean_close(program, session.press_alt_f4)


def main():
    parser = harness.arguments(__doc__)
    parser.add_argument("--screenshot", required=True, help="PNG of the window with the result")
    args = parser.parse_args()

    def body(session):
        with session.program([args.binary], LSAN_OPTIONS=lsan_without_teardown()) as program:
            road(session, program, args)

    return harness.run(body, session=WaylandSession, timeout=args.timeout)


if __name__ == "__main__":
    sys.exit(main())
