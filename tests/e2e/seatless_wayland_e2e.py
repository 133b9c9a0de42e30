#!/usr/bin/python3
"""The real binary on a Wayland compositor without a seat (weston's headless backend: no input
device at all, as in a kiosk or a compositor started before its input devices).

For each termination signal the program starts in the environment of a Wayland session, its
window must appear in the compositor's output (a box of the window's colour at the designed
537 x 238, found in weston's screenshots), and the signal must end it with exit code 0.

    PYTHONPATH=tests/support tests/e2e/seatless_wayland_e2e.py \
        --binary build/release/src/app/poezdka
"""

import os
import signal
import subprocess
import sys

import harness
from checks import Failure, expect, expect_signal_exit, wait_until
from session import lsan_without_teardown
from westonsession import WestonSession

DESIGNED_SIZE = (537, 238)
# The window's colour in the toolkit's palette, its decorations' too.
WINDOW_COLOUR = "srgb(239,239,239)"
SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)


def window_box(session, path):
    """The size of the smallest box holding every pixel of the window's colour on the
    output, or None when there is none."""
    session.screenshot(path)
    # The colour white, everything else black: the bounding box of the white, and its share.
    box, share = subprocess.run(
        ["convert", path, "-alpha", "off", "-fill", "black", "+opaque", WINDOW_COLOUR, "-fill",
         "white", "-opaque", WINDOW_COLOUR, "-format", "%@ %[fx:mean]", "info:"],
        capture_output=True, text=True, timeout=30, check=True).stdout.split()
    if float(share) == 0:
        return None
    width, height = box.split("+")[0].split("x")
    return int(width), int(height)


def main():
    args = harness.arguments(__doc__).parse_args()

    def body(session):
        shot = os.path.join(session.tmp, "output.png")
        for signum in SIGNALS:
            name = signal.Signals(signum).name
            # The shell's background drawn, the window of the run before gone.
            wait_until("an output without the window's colour",
                       lambda: window_box(session, shot) is None, 15, interval=0.2)
            with session.program([args.binary],
                                 LSAN_OPTIONS=lsan_without_teardown()) as program:
                size = wait_until(f"the window on the output ({name} run)",
                                  lambda: program.poll() is not None or window_box(session, shot),
                                  30, interval=0.2)
                if program.poll() is not None:
                    raise Failure(f"the program ended with {program.returncode} before its "
                                  "window was seen")
                expect(f"the window's size on the output ({name} run)", DESIGNED_SIZE, size)
                expect_signal_exit(program, signum)

    return harness.run(body, session=WestonSession, timeout=args.timeout,
                       skip_without=("weston", "weston-screenshooter", "convert"))


if __name__ == "__main__":
    sys.exit(main())
