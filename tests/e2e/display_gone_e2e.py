#!/usr/bin/python3
"""The real binary when its display goes away, as when a desktop ends its session by ending its
display server: the X server (Xvfb, with openbox) and the Wayland compositor (a headless sway)
are killed while the window is idle and while the notice «Ошибка» is open. Each time the
process must end within 10 s with exit code 0, having said once on standard error that the
connection broke.

    PYTHONPATH=tests/support tests/e2e/display_gone_e2e.py --binary build/release/src/app/poezdka
"""

import os
import signal
import subprocess
import sys

import harness
from checks import Failure, expect, wait_until
from session import lsan_without_teardown
from waylandsession import WaylandSession
from xsession import XSession

# A distance that is not a number, Enter along the fields to Button1 and Enter on it: the notice.
X11_NOTICE_KEYS = [("type", "x"), ("key", "Return"), ("type", "1"), ("key", "Return"),
                   ("type", "1"), ("key", "Return"), ("key", "Return")]
WAYLAND_NOTICE_KEYS = ["x", "-k", "Return", "1", "-k", "Return", "1", "-k", "Return", "-k",
                       "Return"]
CASES = {f"{kind} {state}": {"kind": kind, "state": state}
         for kind in ("x11", "wayland") for state in ("idle", "notice")}
SERVER = {"x11": "xvfb", "wayland": "sway"}
SAID = {"x11": "The X11 connection broke", "wayland": "The Wayland connection broke"}


def session_of(width, height, accessibility, kind, state):
    del state  # the body's
    kind_of = XSession if kind == "x11" else WaylandSession
    return kind_of(width, height, accessibility=accessibility)


def windows(session, kind, pid):
    if kind == "x11":
        return session.visible_windows(pid)
    return session.windows(pid)


def main():
    args = harness.arguments(__doc__, timeout=300).parse_args()

    def body(session, name):
        kind, state = CASES[name]["kind"], CASES[name]["state"]
        with session.program([args.binary],
                                 LSAN_OPTIONS=lsan_without_teardown()) as program:
            wait_until("the program's window", lambda: windows(session, kind, program.pid), 30)
            if state == "notice":
                if kind == "x11":
                    for verb, value in X11_NOTICE_KEYS:
                        session.run(["xdotool", verb, "--delay", "40", value])
                else:
                    session.keys(*WAYLAND_NOTICE_KEYS)
                wait_until("the notice", lambda: len(windows(session, kind, program.pid)) == 2,
                           30)
            server = dict(session.children)[SERVER[kind]]
            os.killpg(server.pid, signal.SIGKILL)
            try:
                code = program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                raise Failure("still running 10 s after the display server was killed") from None
            expect("exit code once the display has gone", 0, code)
            said = session.log_text("program")
            expect(f"lines starting {SAID[kind]!r} on standard error", 1,
                   sum(line.startswith(SAID[kind]) for line in said.splitlines()))

    return harness.run(body, session=session_of, timeout=args.timeout, cases=CASES,
                       skip_without=("sway", "wtype"))


if __name__ == "__main__":
    sys.exit(main())
