#!/usr/bin/python3
"""End-to-end run of the real calculator at a screen resolution set as desktops set it.

The X resource Xft.dpi (what a desktop's display settings write) is set with xrdb before the
program starts; nothing else of the session changes and no Qt variable is set. Checks the outer
frame (always 302,124 537x238), the rectangles of a few controls in the window's client area
(scaled by N/13, N the height of "0" in the window font), whether the scroll bars are shown,
and, on screen, that the captions of the check box and the button end inside their boxes; keeps
screenshots; closes the window.

    PYTHONPATH=tests/support tests/e2e/resolution_e2e.py --binary build/release/src/app/poezdka --dpi 120 --screenshot dpi-120.png
"""

import os
import re
import subprocess
import sys

import harness
from checks import Failure, expect, expect_clean_close, wait_until
from road_e2e import OUTER_FRAME, Controls, Window, grab

# Client-area rectangles (x, y, w, h) at each resolution, and whether the scroll bars show.
# 95 to 103 dots per inch keep the 11-pixel font, whose "0" is 13 high: nothing moves.
DESIGNED = {
    "Edit1": (136, 16, 73, 21),
    "Edit3": (144, 80, 73, 21),
    "CheckBox1": (376, 56, 97, 17),
    "Button1": (392, 144, 75, 25),
}
EXPECTED = {
    96: (DESIGNED, False),
    100: (DESIGNED, False),
    # 14-pixel font, N = 16
    120: ({"Edit1": (167, 20, 90, 24), "Edit3": (177, 98, 90, 24),
           "CheckBox1": (463, 69, 119, 21), "Button1": (482, 177, 93, 31)}, True),
    # 17-pixel font, N = 19
    144: ({"Edit1": (199, 23, 106, 27), "Edit3": (210, 117, 107, 27),
           "CheckBox1": (550, 82, 141, 25), "Button1": (573, 210, 110, 37)}, True),
    # 22-pixel font, N = 25
    192: ({"Edit1": (262, 31, 140, 33), "Edit3": (277, 154, 140, 33),
           "CheckBox1": (723, 108, 187, 32), "Button1": (754, 277, 144, 48)}, True),
}
# Darker than this is the strokes of a caption's letters (the frames and the focus are lighter).
TEXT_GREY = 80


def scroll_bars(controls, app_pid):
    """The program's scroll bars on the accessibility bus that are showing."""
    tree = controls.tree
    app = tree.application(app_pid)
    return [node for node in tree.walk(app) if tree.role_name(node) == "scroll bar"
            and tree.has(node, tree.pyatspi.STATE_SHOWING)]


def visible_area(controls, client, bars):
    """The screen rectangle of the client area that the scroll bars leave."""
    x, y, w, h = client
    right, bottom = x + w, y + h
    for bar in bars:
        bx, by, bw, bh = controls.extents(bar)
        if bh > bw:
            right = min(right, bx)
        else:
            bottom = min(bottom, by)
    return x, y, right - x, bottom - y


def within(box, area):
    x, y, w, h = box
    ax, ay, aw, ah = area
    return ax <= x and x + w <= ax + aw and ay <= y and y + h <= ay + ah


def ink_columns(session, path):
    """For each pixel column of an image, its darkest grey (0 black, 255 white)."""
    done = subprocess.run(["convert", path, "-colorspace", "gray", "-depth", "8", "txt:-"],
                          env=session.env, capture_output=True, text=True, timeout=30,
                          check=True)
    columns = {}
    for line in done.stdout.splitlines()[1:]:
        position, _, rest = line.partition(":")
        x = int(position.split(",")[0])
        grey = int(re.search(r"gray\((\d+)", rest).group(1))
        columns[x] = min(columns.get(x, 255), grey)
    return [columns[x] for x in sorted(columns)]


def run(session, program, args):
    window = Window(session, program.pid)
    outer, client, extents = window.settled_geometry(OUTER_FRAME)
    print(f"ok: outer frame {outer} at {args.dpi} dpi (client {client}, "
          f"frame extents l,r,t,b {extents})")
    wait_until("openbox to activate the window", window.active, 10)

    controls = Controls(program.pid)
    wait_until("Edit1 to have the focus at start", lambda: controls.focused(controls.edits[0]),
               10)
    expected, bars = EXPECTED[args.dpi]
    nodes = {"Edit1": controls.edits[0], "Edit3": controls.edits[2],
             "CheckBox1": controls.check_box, "Button1": controls.button}
    for name, node in nodes.items():
        x, y, w, h = controls.extents(node)
        got = (x - client[0], y - client[1], w, h)
        if name == "CheckBox1":
            # Qt gives a check box's clickable area (the box and its caption's room), which
            # starts at the control's left edge and lies inside it.
            left, top, width, height = expected[name]
            inside = (got[0] == left and top <= got[1] and got[1] + h <= top + height
                      and got[0] + w <= left + width)
            expect(f"{name}'s clickable area {got} inside {expected[name]}", True, inside)
            continue
        expect(f"{name} in the client area", expected[name], got)

    shown = scroll_bars(controls, program.pid)
    expect("scroll bars shown (horizontal and vertical)", 2 if bars else 0, len(shown))

    if args.screenshot:
        grab(session, outer, args.screenshot)
        print(f"ok: screenshot in {args.screenshot}")

    # A caption cut at the box's right edge leaves the dark strokes of its letters in the box's
    # last columns. Tab brings the check box into view.
    for _ in range(3):
        session.run(["xdotool", "key", "Tab"])
    wait_until("Tab to reach CheckBox1", lambda: controls.focused(controls.check_box), 10)
    visible = visible_area(controls, client, shown)
    wait_until("the check box to be scrolled into view",
               lambda: within(controls.extents(controls.check_box), visible), 10)
    box = controls.extents(controls.check_box)
    if args.screenshot:
        grab(session, outer, args.screenshot.replace(".png", "-check-box.png"))
    strip = os.path.join(session.tmp, "check-box.png")
    grab(session, box, strip)
    darkest = ink_columns(session, strip)
    print(f"   darkest grey of the last columns: {darkest[-8:]}")
    inked = [grey < TEXT_GREY for grey in darkest]
    if any(inked[-3:]):
        raise Failure(f"the check box's caption reaches its right edge (darkest grey of the "
                      f"last columns {darkest[-3:]}, of {len(darkest)})")
    last = max(i for i, ink in enumerate(inked) if ink)
    print(f"ok: the check box's caption ends at column {last + 1} of its {len(inked)}")

    # The button's caption, centred, keeps clear of both sides of its frame.
    session.run(["xdotool", "key", "Tab"])
    wait_until("Tab to reach Button1", lambda: controls.focused(controls.button), 10)
    wait_until("the button to be scrolled into view",
               lambda: within(controls.extents(controls.button), visible), 10)
    strip = os.path.join(session.tmp, "button.png")
    grab(session, controls.extents(controls.button), strip)
    inked = [grey < TEXT_GREY for grey in ink_columns(session, strip)]
    first = inked.index(True)
    last = len(inked) - 1 - inked[::-1].index(True)
    if first < 3 or last > len(inked) - 4:
        raise Failure(f"the button's caption spans columns {first} to {last} of {len(inked)}: "
                      f"cut by its frame")
    print(f"ok: the button's caption spans columns {first} to {last} of its {len(inked)}")

    expect_clean_close(program, session.press_alt_f4)


def main():
    parser = harness.arguments(__doc__, timeout=120)
    parser.add_argument("--dpi", type=int, required=True, choices=sorted(EXPECTED))
    parser.add_argument("--screenshot", help="PNG of the window at start")
    args = parser.parse_args()

    def body(session):
        try:
            subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {args.dpi}\n", text=True,
                           env=session.env, check=True, timeout=15)
        except subprocess.CalledProcessError as error:
            raise Failure(f"xrdb failed: {error}")
        expect("Xft.dpi on the display", f"Xft.dpi:\t{args.dpi}",
               session.run(["xrdb", "-query"]).strip())
        with session.program([args.binary]) as program:
            run(session, program, args)

    return harness.run(body, timeout=args.timeout)


if __name__ == "__main__":
    sys.exit(main())
