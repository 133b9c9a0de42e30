#!/usr/bin/python3
"""Runs a test program in a private X session (Xvfb with openbox, a session bus) on Qt's xcb
platform and passes on whether it succeeded.

There Qt takes the key bindings of an X11 desktop (Redo on Ctrl+Shift+Z alone, Ctrl+K and
Ctrl+U deleting to the end and the whole line), where the offscreen platform takes the
Windows ones; a GUI test that compares keys runs here as well. The accessibility bridge stays
off, as on a desktop without a screen reader.

    POEZDKA_KEY_SCHEME=x11 PYTHONPATH=tests/support tests/gui/in_x_session.py \\
        --binary build/release/tests/gui/edit_test -- sameAsTheToolkitsLineEdit
"""

import subprocess
import sys

import harness
from checks import Failure


def main():
    parser = harness.arguments(__doc__)
    parser.add_argument("program_args", nargs="*", help="the program's own arguments")
    args = parser.parse_args()

    def body(session):
        env = dict(session.env, LANG="C.UTF-8", **session.PROGRAM_ENV)
        status = subprocess.run([args.binary, *args.program_args], env=env,
                                stdin=subprocess.DEVNULL, check=False).returncode
        if status != 0:
            raise Failure(f"{args.binary} ended with status {status}")

    # With a session bus, as on a desktop: without one libdbus keeps what it allocated for the
    # failed connection, which the sanitizer build reports as a leak.
    return harness.run(body, timeout=args.timeout, accessibility=True, needs_locale=False)


if __name__ == "__main__":
    sys.exit(main())
