#!/usr/bin/python3
"""End-to-end run of the real calculator binary under Xvfb with openbox.

Starts the program under a Russian locale (decimal separator ","), checks the window's title
and its outer frame, types the road of one request with xdotool (real X key events through
the window manager's focus), reads the fields and the two result labels back through the
accessibility bus (AT-SPI), checks that the result was painted, keeps a screenshot, closes the
window with Alt+F4 and checks the exit code.

    PYTHONPATH=tests/support tests/e2e/road_e2e.py --binary build/release/src/app/poezdka --screenshot build/release/e2e-result.png

With --scale 2 the program runs with QT_SCALE_FACTOR=2; the frame is then reported, not
checked (the window manager's frame is not scaled).
"""

import os
import re
import subprocess
import sys
import time

import harness
from checks import Failure, SessionError, expect, expect_clean_close, wait_until

TITLE = "Поездка в город"
OUTER_FRAME = (302, 124, 537, 238)
HEADING = "Расход топлива в литрах составит:"
COST = "Поездка в город  и обратно обойдется в 873,6 руб."
FUEL = "расход топлива составит  19,2 л."
BUTTON = "Вычислить"
ROUND_TRIP = "туда и обратно"


class Window:
    """The program's top-level X window, seen from outside: title and geometry. A reading of
    a window that is gone is None."""

    def __init__(self, session, pid):
        self.session = session
        found = wait_until("the program's window to be mapped",
                           lambda: session.visible_windows(pid), 30)
        if len(found) != 1:
            raise Failure(f"expected one visible window of the program, got {found}")
        self.id = found[0]

    def title(self):
        out = self.session.property(self.id, "_NET_WM_NAME")
        if out is None:
            return None
        match = re.search(r'= "(.*)"$', out)
        return match.group(1) if match else out

    def geometry(self):
        """(outer frame (x, y, w, h), client (x, y, w, h), extents (l, r, t, b)) or None
        while the window manager has not framed the window yet (or the window is gone)."""
        info = self.session.query(["xwininfo", "-id", self.id])
        ext = self.session.property(self.id, "_NET_FRAME_EXTENTS")
        numbers = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", ext or "")
        if info is None or not numbers:
            return None

        def field(label):
            return int(re.search(label + r":\s+(-?\d+)", info).group(1))

        client = (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                  field("Width"), field("Height"))
        left, right, top, bottom = (int(n) for n in numbers.groups())
        outer = (client[0] - left, client[1] - top, client[2] + left + right,
                 client[3] + top + bottom)
        return outer, client, (left, right, top, bottom)

    def settled_geometry(self, expected, timeout=10):
        """Waits until the outer frame is `expected` (or, with expected None, merely stops
        changing) for three readings in a row; returns the last reading."""
        history = []

        def probe():
            history.append(self.geometry())
            last = history[-3:]
            if len(last) < 3 or last[0] is None or any(g != last[0] for g in last):
                return None
            return last[0] if expected is None or last[0][0] == expected else None

        try:
            return wait_until("the window's frame to settle", probe, timeout, interval=0.1)
        except SessionError:
            seen = []
            for g in history:
                if not seen or seen[-1] != g:
                    seen.append(g)
            raise Failure(f"outer frame: expected {expected}, got (outer, client, extents) "
                          f"readings {seen}")

    def active(self):
        return self.session.active_window() == int(self.id)


class Controls:
    """The window's controls as the accessibility bus shows them."""

    def __init__(self, pid):
        import accessible  # connects to the session's buses, so only after they are set up

        self.tree = accessible
        app = wait_until("the program on the accessibility bus",
                         lambda: accessible.application(pid), 30)
        by_role = wait_until("the ten controls on the accessibility bus",
                             lambda: self._collect(app), 30, interval=0.2)
        self.edits = sorted(by_role["text"], key=lambda a: self.extents(a)[1::-1])
        labels = by_role["label"]
        self.label4 = self._only(labels, "", "Label4 (the only label empty at start)")
        self.label5 = self._only(labels, HEADING, "Label5")
        self.button = self._only(by_role["push button"], BUTTON, "Button1")
        self.check_box = self._only(by_role["check box"], ROUND_TRIP, "CheckBox1")

    def _collect(self, app):
        by_role = {"text": [], "label": [], "push button": [], "check box": []}
        for node in self.tree.walk(app):
            role = self.tree.role_name(node)
            if role in by_role:
                by_role[role].append(node)
        counts = {role: len(nodes) for role, nodes in by_role.items()}
        return by_role if counts == {"text": 3, "label": 5, "push button": 1,
                                     "check box": 1} else None

    def _only(self, nodes, name, what):
        matching = [n for n in nodes if self.name(n) == name]
        if len(matching) != 1:
            raise Failure(f"{what}: expected one control named {name!r}, got names "
                          f"{[self.name(n) for n in nodes]}")
        return matching[0]

    def name(self, node):
        return self.tree.name(node)

    def text(self, edit):
        return self.tree.read(lambda: edit.queryText().getText(0, -1))

    def focused(self, node):
        return self.tree.has(node, self.tree.pyatspi.STATE_FOCUSED)

    def checked(self, node):
        return self.tree.has(node, self.tree.pyatspi.STATE_CHECKED)

    def extents(self, node):
        def box():
            b = node.queryComponent().getExtents(self.tree.pyatspi.DESKTOP_COORDS)
            return (b.x, b.y, b.width, b.height)

        found = self.tree.read(box)
        if found is None:
            raise Failure(f"the control {self.name(node)!r} left the accessible tree")
        return found


def step(session, controls, keys, what, done):
    """Gives the keys, each (xdotool's command, its argument), and waits until done() says the
    window shows `what`; where it does not, the failure tells what the window shows instead.

        step(session, controls, [("type", "120")], "Edit1 shows «120»",
             lambda: controls.text(controls.edits[0]) == "120")    # prints "ok: Edit1 shows «120»"
    """
    for kind, value in keys:
        session.run(["xdotool", kind, "--delay", "40", value])
    try:
        wait_until(what, done, 15)
    except SessionError as error:
        names = {"Edit1": controls.edits[0], "Edit2": controls.edits[1],
                 "Edit3": controls.edits[2], "CheckBox1": controls.check_box,
                 "Button1": controls.button}
        raise Failure(f"{error}; fields now {[controls.text(e) for e in controls.edits]}, "
                      f"Label4 {controls.name(controls.label4)!r}, "
                      f"Label5 {controls.name(controls.label5)!r}, "
                      f"focus on {[n for n, c in names.items() if controls.focused(c)]}")
    print(f"ok: {what}")


def to_button(session, controls):
    """The road of one request from an empty, focused Edit1 to Button1: «120», «45.5» and «8»,
    each with Enter, which moves the focus on; each step checked as it is taken."""
    edit1, edit2, edit3 = controls.edits
    step(session, controls, [("type", "120")], "Edit1 shows «120»",
         lambda: controls.text(edit1) == "120")
    step(session, controls, [("key", "Return")], "Enter moves the focus to Edit2",
         lambda: controls.focused(edit2))
    step(session, controls, [("type", "45.5")],
         "Edit2 shows «45,5» (the full stop typed the comma)", lambda: controls.text(edit2) == "45,5")
    step(session, controls, [("key", "Return")], "Enter moves the focus to Edit3",
         lambda: controls.focused(edit3))
    step(session, controls, [("type", "8")], "Edit3 shows «8»", lambda: controls.text(edit3) == "8")
    step(session, controls, [("key", "Return")], "Enter moves the focus to Button1",
         lambda: controls.focused(controls.button))


def grab(session, box, path):
    x, y, w, h = box
    session.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path],
                timeout=30)


def differing_pixels(session, first, second):
    done = subprocess.run(["compare", "-metric", "AE", first, second, "null:"],
                          env=session.env, capture_output=True, text=True, timeout=30)
    match = re.match(r"\s*(\d+)", done.stderr)
    if not match:
        raise Failure(f"compare failed: {done.stderr.strip()}")
    return int(match.group(1))


def road(session, program, args, scratch):
    """The checks, in the order a user meets them. `program` is the running Popen."""
    window = Window(session, program.pid)
    expect("window title", TITLE, window.title())

    expected = OUTER_FRAME if args.scale == 1 else None
    outer, client, extents = window.settled_geometry(expected)
    print(f"ok: outer frame {outer} (client {client}, frame extents l,r,t,b {extents})")
    wait_until("openbox to activate the window", window.active, 10)

    controls = Controls(program.pid)
    edit1 = controls.edits[0]
    label4, label5 = controls.label4, controls.label5
    wait_until("Edit1 to have the focus at start", lambda: controls.focused(edit1), 10)
    expect("the round-trip box at start", True, controls.checked(controls.check_box))
    expect("the three fields at start", ["", "", ""], [controls.text(e) for e in controls.edits])
    label5_before = controls.extents(label5)
    # Qt reports accessible extents in device-independent pixels; the screen has device pixels.
    label4_box = tuple(v * args.scale for v in controls.extents(label4))
    if args.initial_screenshot:
        grab(session, outer, args.initial_screenshot)
    before = os.path.join(scratch, "label4-before.png")
    grab(session, label4_box, before)

    to_button(session, controls)
    time.sleep(0.5)
    expect("Label4 after the Enter that only focused Button1", "", controls.name(label4))
    expect("Label5 after the Enter that only focused Button1", HEADING, controls.name(label5))

    step(session, controls, [("key", "Return")],
         "the second Enter on Button1 writes both sentences",
         lambda: controls.name(label4) == COST and controls.name(label5) == FUEL)
    expect("Label4", COST, controls.name(label4))
    expect("Label5", FUEL, controls.name(label5))
    expect("the fields after the press", ["120", "45,5", "8"],
           [controls.text(e) for e in controls.edits])
    expect("the focus after the press", True, controls.focused(controls.button))

    label5_after = controls.extents(label5)
    expect("Label5 keeps its left and top edges", label5_before[:2], label5_after[:2])
    if label5_after[2] >= label5_before[2]:
        raise Failure(f"Label5 should narrow to the shorter fuel sentence: width "
                      f"{label5_before[2]} at start, {label5_after[2]} after")
    print(f"ok: Label5 resized to its text: width {label5_before[2]} -> {label5_after[2]}")

    # The texts above come from the widgets; this checks that the sentence also reached the
    # screen.
    after = os.path.join(scratch, "label4-after.png")
    time.sleep(0.3)
    grab(session, label4_box, after)
    changed = differing_pixels(session, before, after)
    if changed < 50:
        raise Failure(f"Label4's box on screen changed in only {changed} pixels")
    print(f"ok: Label4's box repainted ({changed} pixels changed)")

    # A notice or an error report would be a second window of the program.
    expect("the program's visible windows after the press", [window.id],
           session.visible_windows(program.pid))
    outer = window.settled_geometry(None)[0]
    grab(session, outer, args.screenshot)
    print(f"ok: screenshot of the result in {args.screenshot}")

    expect_clean_close(program, session.press_alt_f4)


def main():
    parser = harness.arguments(__doc__)
    parser.add_argument("--screenshot", required=True, help="PNG of the window with the result")
    parser.add_argument("--initial-screenshot", help="PNG of the window at start")
    parser.add_argument("--scale", type=int, default=1, help="QT_SCALE_FACTOR for the program")
    args = parser.parse_args()

    def body(session):
        extra = {"QT_SCALE_FACTOR": str(args.scale)} if args.scale != 1 else {}
        with session.program([args.binary], **extra) as program:
            road(session, program, args, session.tmp)

    size = (1280, 1024) if args.scale == 1 else (1920, 1080)
    return harness.run(body, timeout=args.timeout, size=size)


if __name__ == "__main__":
    sys.exit(main())
