#!/usr/bin/python3
"""A paste beyond the memory the process may have, end to end: the real calculator under Xvfb
with openbox, its address space limited as `ulimit -v 400000` limits it.

Another program (clipboard_owner) holds 50 MiB of text on the clipboard; Ctrl+V in Edit1 runs
out of memory. The program shows its error report (caption «Поездка в город», the message
with its full stop, the stop icon, one OK button, read over AT-SPI and from the screen), goes
on after OK with the field as it was, and the road of one request then gives its two
sentences; Alt+F4 ends it with exit code 0.

    PYTHONPATH=tests/support tests/e2e/out_of_memory_e2e.py \\
        --binary build/release/src/app/poezdka \\
        --clipboard-owner build/release/bench/long_paste/clipboard_owner
"""

import os
import subprocess
import sys

import harness
from checks import Failure, expect, expect_clean_close, wait_until
from road_e2e import COST, FUEL, TITLE, Controls, Window, grab, step, to_button

LIMIT_KIB = 400000
PASTED = 50 << 20
# What std::bad_alloc says, with the full stop the report adds.
MESSAGE = "std::bad_alloc."


def report_box(controls, program):
    """The error report as the accessibility bus shows it, or None while there is none."""
    if program.poll() is not None:
        raise Failure(f"the program ended with {program.returncode} instead of reporting")
    pyatspi = controls.tree.pyatspi
    app = controls.tree.application(program.pid)
    for node in controls.tree.walk(app) if app is not None else []:
        if controls.tree.role(node) in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and \
                controls.tree.has(node, pyatspi.STATE_SHOWING):
            return node
    return None


def red_share(session, box, path):
    """The share of the pixels in box (x, y, w, h) on the screen that are plainly red."""
    grab(session, box, path)
    done = subprocess.run(["convert", path, "-depth", "8", "txt:-"], env=session.env,
                          capture_output=True, text=True, timeout=30, check=True)
    pixels = red = 0
    for line in done.stdout.splitlines()[1:]:
        values = line.split("(", 1)[1].split(")", 1)[0].split(",")[:3]
        r, g, b = (float(v) for v in values)
        pixels += 1
        red += r > 150 and g < 110 and b < 110
    return red / max(pixels, 1)


def run(session, program, args):
    window = Window(session, program.pid)
    controls = Controls(program.pid)
    edit1 = controls.edits[0]
    wait_until("Edit1 to have the focus at start", lambda: controls.focused(edit1), 10)
    tree, pyatspi = controls.tree, controls.tree.pyatspi

    session.run(["xdotool", "key", "--clearmodifiers", "ctrl+v"])
    box = wait_until("the error report", lambda: report_box(controls, program), 60,
                     interval=0.2)
    reports = [w for w in session.visible_windows(program.pid) if w != window.id]
    expect("the report's windows", 1, len(reports))
    expect("the report's caption", f'_NET_WM_NAME(UTF8_STRING) = "{TITLE}"',
           session.property(reports[0], "_NET_WM_NAME"))
    inner = tree.walk(box, 6)
    images = [n for n in inner if tree.role(n) == pyatspi.ROLE_IMAGE]
    expect("the report's images (its icon)", 1, len(images))
    # The stop icon is a red disc; the warning and the information icons have no red.
    red = red_share(session, controls.extents(images[0]), os.path.join(session.tmp, "icon.png"))
    if red < 0.3:
        raise Failure(f"the report's icon is not the stop icon: {100 * red:.0f} % of it red")
    print(f"ok: the report's icon is the stop icon ({100 * red:.0f} % of it red)")
    labels = [tree.name(n) for n in inner if tree.role(n) == pyatspi.ROLE_LABEL]
    expect("the report's message among its labels", True, MESSAGE in labels)
    buttons = [n for n in inner if tree.role(n) == pyatspi.ROLE_PUSH_BUTTON]
    expect("the report's buttons", ["OK"], [tree.name(n) for n in buttons])
    print(f"ok: the report: caption {TITLE!r}, {MESSAGE!r}, one button OK")

    session.run(["xdotool", "key", "Return"])
    wait_until("the report to close", lambda: report_box(controls, program) is None, 15)
    expect("the program after the report", None, program.poll())
    expect("Edit1 after the failed paste", "", controls.text(edit1))
    print("ok: the report closed with Enter, the program runs, Edit1 is as it was")

    to_button(session, controls)
    step(session, controls, [("key", "Return")], "Enter on Button1 writes both sentences",
         lambda: (tree.name(controls.label4), tree.name(controls.label5)) == (COST, FUEL))
    expect_clean_close(program, session.press_alt_f4)


def main():
    parser = harness.arguments(__doc__)
    parser.add_argument("--clipboard-owner", required=True, type=os.path.abspath,
                        help="the clipboard_owner program")
    args = parser.parse_args()

    def body(session):
        owner = subprocess.Popen([args.clipboard_owner, str(PASTED)],
                                 env=dict(session.env, QT_QPA_PLATFORM="xcb"),
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            if owner.stdout.readline().strip() != "ready":
                raise Failure("clipboard_owner did not take the clipboard")
            # The shell's own limit, as a user sets it; exec keeps the process id.
            limited = ["/bin/sh", "-c", f'ulimit -v {LIMIT_KIB} && exec "$0"', args.binary]
            with session.program(limited) as program:
                run(session, program, args)
        finally:
            owner.terminate()
            owner.wait(timeout=10)

    return harness.run(body, timeout=args.timeout,
                       skip_without=("Xvfb", "openbox", "xdotool", "dbus-daemon", "convert"))


if __name__ == "__main__":
    sys.exit(main())
