#!/usr/bin/env python3
"""scripts/run --check: whether the window can open under the environment's display variables
and QT_QPA_PLATFORM, row by row; where a row needs no display server, the real program under the
same environment agrees (it starts, or refuses with exit 1).

    run_check_test.py --script scripts/run --binary build/release/src/app/poezdka
"""
import argparse
import os
import signal
import subprocess
import sys
import time

NO_SESSION = "start it from a desktop session"
# Environment, the exit status expected, what the one line on standard error says (None: no
# line), and whether the program itself can tell the same here (no display server is needed).
ROWS = [
    ({}, 1, "run: no display (DISPLAY is not set, WAYLAND_DISPLAY is not set)", True),
    ({"DISPLAY": ""}, 1, "run: no display (DISPLAY is empty, WAYLAND_DISPLAY is not set)", True),
    ({"DISPLAY": ":7"}, 0, None, False),
    ({"WAYLAND_DISPLAY": "wayland-7"}, 0, None, False),
    ({"QT_QPA_PLATFORM": "offscreen"}, 0, None, True),
    ({"QT_QPA_PLATFORM": "minimal"}, 0, None, True),
    ({"QT_QPA_PLATFORM": "offscreen", "DISPLAY": ""}, 0, None, True),
    ({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-7"}, 0, None, False),
    ({"QT_QPA_PLATFORM": "wayland", "DISPLAY": ":7"}, 1,
     "run: no display for QT_QPA_PLATFORM=wayland (wayland: WAYLAND_DISPLAY is not set)", True),
    ({"QT_QPA_PLATFORM": "wayland-egl", "WAYLAND_DISPLAY": ""}, 1,
     "run: no display for QT_QPA_PLATFORM=wayland-egl (wayland-egl: WAYLAND_DISPLAY is empty)", True),
    ({"QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": "wayland-7"}, 1,
     "run: no display for QT_QPA_PLATFORM=xcb (xcb: DISPLAY is not set)", True),
    ({"QT_QPA_PLATFORM": "xcb:nograb", "DISPLAY": ":7"}, 0, None, False),
    ({"QT_QPA_PLATFORM": "wayland;xcb", "DISPLAY": ":7"}, 0, None, False),
    ({"QT_QPA_PLATFORM": "wayland;xcb", "DISPLAY": ""}, 1,
     "run: no display for QT_QPA_PLATFORM=wayland;xcb (wayland: WAYLAND_DISPLAY is not set; "
     "xcb: DISPLAY is empty)", True),
    ({"QT_QPA_PLATFORM": "xcb;offscreen"}, 0, None, True),
    # The program names what it knows.
    ({"QT_QPA_PLATFORM": "bogus"}, 0, None, False),
]


def base_environment(extra: dict) -> dict:
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR")}
    env.update(extra)
    return env


def program_verdict(binary: str, env: dict) -> str:
    """"starts" when the program is still running after 3 s and ends with 0 on SIGTERM, else its
    exit status and first line."""
    process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True)
    try:
        process.wait(timeout=3)
        first = (process.stderr.read().splitlines() or [""])[0]
        return f"exit {process.returncode}: {first}"
    except subprocess.TimeoutExpired:
        process.send_signal(signal.SIGTERM)
        status = process.wait(timeout=30)
        return "starts" if status == 0 else f"started, then exit {status}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    failures = 0
    for extra, status, line, program_tells in ROWS:
        env = base_environment(extra)
        run = subprocess.run([args.script, "--check"], env=env, capture_output=True, text=True,
                             timeout=60)
        expected_err = f"{line}: {NO_SESSION}\n" if line else ""
        got = (run.returncode, run.stderr)
        ok = got == (status, expected_err) and run.stdout == ""
        verdict = ""
        if ok and program_tells:
            verdict = program_verdict(args.binary, env)
            agrees = verdict == "starts" if status == 0 else verdict.startswith(
                "exit 1: poezdka: cannot open a window: ")
            ok = agrees
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {extra}\n     expected: {status} {expected_err!r}"
              f"\n     got:      {got[0]} {got[1]!r}{'  program: ' + verdict if verdict else ''}")
    print("PASS" if failures == 0 else f"FAIL: {failures} of {len(ROWS)} rows")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
