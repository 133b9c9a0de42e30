#!/usr/bin/python3
"""What a taskbar uses to show the running calculator under its menu entry and with its icon.

Starts the binary in a private X session and checks that the window's WM_CLASS is the
StartupWMClass of the desktop entry (how an X11 taskbar ties the window to
org.poezdka.Calculator.desktop) and that the window carries the star in _NET_WM_ICON, 16 and 32
pixels square, yellow in the middle.

    PYTHONPATH=tests/support tests/install/check_taskbar.py \
        --binary build/release/src/app/poezdka --desktop data/linux/org.poezdka.Calculator.desktop

Exits 77 (skipped) where the machine has no X server to run it.
"""

import re
import sys

import harness
from checks import Failure, wait_until


def icons(raw):
    """The images of a _NET_WM_ICON property as {(width, height): [ARGB, ...]}."""
    values = [int(v, 0) for v in re.findall(r"0x[0-9a-f]+|\d+", raw.split("=", 1)[1])]
    found = {}
    while len(values) >= 2:
        w, h = values[0], values[1]
        found[(w, h)] = values[2:2 + w * h]
        values = values[2 + w * h:]
    return found


def check(session, binary, wm_class):
    """The failures found, each as one line."""
    failures = []
    with session.program([binary], lang="C.UTF-8") as program:
        window = wait_until("the program's window",
                            lambda: session.visible_windows(program.pid), 30)[0]
        prop = session.property(window, "WM_CLASS")
        if prop is None:
            raise Failure("the program's window closed before its WM_CLASS was read")
        classes = re.findall(r'"([^"]*)"', prop)
        print(f"WM_CLASS: {classes}, StartupWMClass: {wm_class}")
        if len(classes) != 2 or classes[1] != wm_class:
            failures.append(f"WM_CLASS {classes} does not match StartupWMClass {wm_class!r}")
        prop = session.property(window, "_NET_WM_ICON", "-notype", "32c")
        if prop is None:
            raise Failure("the program's window closed before its icon was read")
        images = icons(prop) if "=" in prop else {}
        print(f"_NET_WM_ICON sizes: {sorted(images)}")
        for size in (16, 32):
            pixels = images.get((size, size))
            if not pixels:
                failures.append(f"no {size}x{size} image in _NET_WM_ICON")
                continue
            argb = pixels[(size // 2) * size + size // 2]
            a, r, g, b = argb >> 24, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255
            print(f"{size}x{size} centre pixel: alpha {a} rgb {r},{g},{b}")
            if not (a > 200 and r > 180 and g > 150 and b < 100):
                failures.append(f"the {size}x{size} icon is not yellow in the middle "
                                f"(argb {argb:#010x})")
    return failures


def main():
    parser = harness.arguments(__doc__, timeout=100)
    parser.add_argument("--desktop", required=True)
    args = parser.parse_args()

    with open(args.desktop, encoding="utf-8") as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    wm_class = entry.get("StartupWMClass")
    if not wm_class:
        print("FAIL: the desktop entry has no StartupWMClass")
        return 1

    def body(session):
        failures = check(session, args.binary, wm_class)
        if failures:
            raise Failure("; ".join(failures))

    return harness.run(body, timeout=args.timeout, accessibility=False, needs_locale=False,
                       skip_without=("Xvfb", "openbox", "xprop", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())
