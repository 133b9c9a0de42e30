#!/usr/bin/python3
"""Runs a test program in a private X session (Xvfb with openbox) on Qt's xcb platform and
passes on whether it succeeded.

There Qt takes the key bindings of an X11 desktop (Redo on Ctrl+Shift+Z alone, Ctrl+K and
Ctrl+U deleting to the end and the whole line), where the offscreen platform takes the
Windows ones; a GUI test that compares keys runs here as well.

    POEZDKA_KEY_SCHEME=x11 PYTHONPATH=tests/support tests/gui/in_x_session.py \\
        --binary build/release/tests/gui/edit_test -- sameAsTheToolkitsLineEdit
"""

import sys

import harness
from checks import Failure


def main():
    parser = harness.arguments(__doc__)
    parser.add_argument("program_args", nargs="*", help="the program's own arguments")
    args = parser.parse_args()

    def body(session):
        with session.program([args.binary, *args.program_args], lang="C.UTF-8") as program:
            status = program.wait(timeout=args.timeout)
        if status != 0:
            raise Failure(f"{args.binary} ended with status {status}")

    return harness.run(body, timeout=args.timeout, accessibility=False, needs_locale=False)


if __name__ == "__main__":
    sys.exit(main())
