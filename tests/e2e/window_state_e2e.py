#!/usr/bin/python3
"""End-to-end run of the real binary started maximised or minimised by a window-manager rule.

For each start state, openbox is given a per-application rule (<maximized> or <iconic>) for
the program, as a desktop does for a launcher's "start maximised" or "start minimised"; the
run checks that the window starts in that state (minimised, left as it was mapped), restores
it as a user does (a key bound to openbox's Unmaximize, or the taskbar's activation), checks
that the first restore brings back the designed outer frame, maximises and restores once more,
and closes the window with Alt+F4 (exit code 0).

    PYTHONPATH=tests/support tests/e2e/window_state_e2e.py --binary build/release/src/app/poezdka
"""

import os
import re
import sys
import tempfile
import time

import harness
from checks import Failure, expect, expect_clean_close, wait_until
from road_e2e import OUTER_FRAME, TITLE, Window
from xsession import HERE

SCREEN = (1280, 1024)

# openbox-rc.xml with a rule for the program's windows and keys to maximise and restore.
RULES = """
  <applications>
    <application name="poezdka" type="normal">
      {rule}
    </application>
  </applications>
"""
KEYS = """
    <keybind key="W-Up"><action name="Maximize"/></keybind>
    <keybind key="W-Down"><action name="Unmaximize"/></keybind>
"""
# The rule for each start state.
START_RULES = {"maximised": "<maximized>yes</maximized>", "minimised": "<iconic>yes</iconic>"}


def openbox_config(directory, rule):
    with open(os.path.join(HERE, "openbox-rc.xml"), encoding="utf-8") as f:
        text = f.read()
    text = text.replace("<keyboard>", "<keyboard>" + KEYS, 1)
    text = text.replace("</openbox_config>", RULES.format(rule=rule) + "</openbox_config>", 1)
    path = os.path.join(directory, f"openbox-rc-{abs(hash(rule))}.xml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


class ManagedWindow(Window):
    """The program's top-level window, found also while it is not visible (minimised)."""

    def __init__(self, session, pid):  # noqa: super().__init__ waits for a visible window
        self.session = session

        def managed():
            found = session.run(["xdotool", "search", "--pid", str(pid), "--name", "."],
                                check=False).split()
            return [w for w in found
                    if "WM_STATE(WM_STATE)" in (session.property(w, "WM_STATE") or "")
                    and (session.property(w, "_NET_WM_NAME") or "").endswith(f'"{TITLE}"')]

        found = wait_until("the window manager to manage the program's window", managed, 30)
        if len(found) != 1:
            raise Failure(f"expected one managed window of the program, got {found}")
        self.id = found[0]

    def states(self):
        out = "\n".join(self.session.property(self.id, name) or ""
                        for name in ("_NET_WM_STATE", "WM_STATE"))
        names = set(re.findall(r"_NET_WM_STATE_([A-Z_]+)", out))
        if re.search(r"window state: Iconic", out):
            names.add("ICONIC")
        return names


def check_start(session, binary, state):
    with session.program([binary]) as program:
        window = ManagedWindow(session, program.pid)
        if state == "maximised":
            wait_until("the window to start maximised",
                       lambda: {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= window.states(), 15)
            outer = window.settled_geometry(None)[0]
            expect("the maximised frame's width", SCREEN[0], outer[2])
            print(f"ok: started maximised, frame {outer}")
            session.run(["xdotool", "key", "--clearmodifiers", "super+Down"])
        else:
            wait_until("the window to start minimised",
                       lambda: "ICONIC" in window.states() or "HIDDEN" in window.states(),
                       15)
            print("ok: started minimised")
            # Minimised is not the normal state either: the window keeps the client it was
            # mapped with (the designed outer size, no frame taken off) until the first restore.
            for _ in range(5):
                reading = window.geometry()
                expect("the minimised window's client size",
                       OUTER_FRAME[2:], reading and reading[1][2:])
                time.sleep(0.2)
            session.run(["xdotool", "windowactivate", window.id])
        wait_until("the window to be restored",
                   lambda: not ({"MAXIMIZED_VERT", "MAXIMIZED_HORZ", "HIDDEN", "ICONIC"}
                                & window.states()), 15)
        outer = window.settled_geometry(OUTER_FRAME)[0]
        print(f"ok: the first restore brings back the designed frame {outer}")

        wait_until("the window to be active", window.active, 10)
        session.run(["xdotool", "key", "--clearmodifiers", "super+Up"])
        wait_until("the window to be maximised again",
                   lambda: {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= window.states(), 15)
        session.run(["xdotool", "key", "--clearmodifiers", "super+Down"])
        outer = window.settled_geometry(OUTER_FRAME)[0]
        print(f"ok: maximised and restored again: {outer}")

        expect_clean_close(program, session.press_alt_f4)


def main():
    args = harness.arguments(__doc__).parse_args()
    with tempfile.TemporaryDirectory(prefix="poezdka-state-") as scratch:
        # One fresh session for each start state, with that state's rule.
        cases = {state: {"openbox_config": openbox_config(scratch, rule)}
                 for state, rule in START_RULES.items()}
        return harness.run(lambda session, state: check_start(session, args.binary, state),
                           size=SCREEN, cases=cases, timeout=args.timeout)


if __name__ == "__main__":
    sys.exit(main())
