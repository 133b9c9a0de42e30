#!/usr/bin/python3
"""Long-paste benchmark (a measurement, not a test): what a long text in a field costs.

For each length, in a private Xvfb + openbox session under the Russian locale and with no
accessibility bus (as most desktops run), the real calculator is started, a text of that
length (zeros, then "120") is pasted into Edit1 with Ctrl+V from clipboard_owner, and then:
  - paste: processor time (from before the keys are sent) and wall time until the program is
    idle again;
  - idle:  processor time over the next 10 s (the caret blinks), in % of one core;
  - memory: resident set after the paste, and its growth over the size of the text itself
    (UTF-16, two bytes a character);
  - typing: one more "0" typed at the end of the field, processor time as for the paste;
  - press: Enter, «45.5», Enter, «8», Enter, Enter (the road of one request), processor time
    as for the paste, then the idle processor time again.
Targets with 10 MB in a field: idle under 2 % of a core, memory under 100 MB beyond the text.

Then, with --repeat N (6 unless given; 0 leaves it out), the same text pasted over itself: Ctrl+V
into the empty Edit1, then N - 1 times Ctrl+A, Ctrl+V, each time the program idle again before
the next; the resident set after the first paste and after the last, and the difference (what
the undo history keeps of the replaced texts). Target with 10 MiB and six pastes: at most
30 MiB more than after the first.

    bench/long_paste/run_long_paste_bench.py [--build build/release] [--sizes 0,1,3,10]
                                             [--repeat 6] [--repeat-size 10]
"""

import argparse
import contextlib
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from checks import wait_until  # noqa: E402
from xsession import XSession  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
MIB = 1 << 20


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime + stime


def rss_bytes(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def until_idle(pid, limit=120.0, window=1.0, busy=0.05):
    """Waits until the process used less than `busy` of a core over `window` seconds; returns
    whether it got there within `limit` seconds."""
    start = time.monotonic()
    last_cpu = cpu_seconds(pid)
    while time.monotonic() - start < limit:
        time.sleep(window)
        now_cpu = cpu_seconds(pid)
        if now_cpu - last_cpu < busy * window:
            return True
        last_cpu = now_cpu
    return False


def answered(pid, action, window=1.0):
    """Runs action (which sends the program input) and waits until the program is idle again;
    returns (processor seconds used from before the action, wall seconds until idle, or None
    when it was still busy)."""
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    action()
    idle = until_idle(pid, window=window)
    wall = time.monotonic() - start - window if idle else None
    return cpu_seconds(pid) - start_cpu, wall


def idle_share(pid, seconds=10.0):
    before = cpu_seconds(pid)
    time.sleep(seconds)
    return (cpu_seconds(pid) - before) / seconds


KEY = ["xdotool", "key", "--clearmodifiers", "--delay", "40"]


@contextlib.contextmanager
def calculator_with_clipboard(session, args, length):
    """The calculator started and its window active, idle, while clipboard_owner holds a text
    of `length` bytes; yields the program's process id and ends both afterwards."""
    owner = subprocess.Popen([os.path.join(args.build, "bench/long_paste/clipboard_owner"),
                              str(length)], env=dict(session.env, QT_QPA_PLATFORM="xcb"),
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        if owner.stdout.readline().strip() != "ready":
            raise RuntimeError("clipboard_owner did not start")
        program = subprocess.Popen([os.path.join(args.build, "src/app/poezdka")],
                                   env=dict(session.env, LANG="ru_RU.UTF-8",
                                            QT_QPA_PLATFORM="xcb"),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            pid = program.pid
            window = wait_until("the window", lambda: session.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "."],
                check=False).split(), 30)[0]
            session.run(["xdotool", "windowactivate", "--sync", window])
            until_idle(pid)
            yield pid
        finally:
            program.kill()
            program.wait(timeout=10)
    finally:
        owner.terminate()
        owner.wait(timeout=10)


def measure(session, args, mebibytes):
    length = int(mebibytes * MIB)
    with calculator_with_clipboard(session, args, length) as pid:
        rss_before = rss_bytes(pid)
        paste_cpu, paste_wall = answered(pid, lambda: session.run(KEY + ["ctrl+v"]))
        idle = idle_share(pid)
        rss_after = rss_bytes(pid)
        type_cpu, _ = answered(pid, lambda: session.run(KEY + ["0"]))
        press_cpu, press_wall = answered(pid, lambda: session.run(
            KEY + ["Return", "4", "5", "period", "5", "Return", "8", "Return", "Return"]))
        idle_after = idle_share(pid)
        if args.screenshots:
            session.run(["import", "-window", "root", "-crop", "537x238+302+124",
                         os.path.join(args.screenshots, f"long-paste-{mebibytes:g}MiB.png")])
        return dict(size=mebibytes, paste_cpu=paste_cpu, paste_wall=paste_wall,
                    idle=idle, rss_before=rss_before, rss_after=rss_after,
                    growth=rss_after - rss_before - 2 * length, type_cpu=type_cpu,
                    press_cpu=press_cpu, press_wall=press_wall, idle_after=idle_after)


def measure_repeated(session, args):
    """The resident set after the first of args.repeat pastes of the same text and after the
    last, each but the first over the whole text selected."""
    with calculator_with_clipboard(session, args, int(args.repeat_size * MIB)) as pid:
        answered(pid, lambda: session.run(KEY + ["ctrl+v"]))
        after_first = rss_bytes(pid)
        for _ in range(args.repeat - 1):
            answered(pid, lambda: session.run(KEY + ["ctrl+a", "ctrl+v"]))
        return after_first, rss_bytes(pid)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--sizes", default="0,1,3,10", help="MiB, comma-separated")
    parser.add_argument("--repeat", type=int, default=6,
                        help="pastes of one text over itself (0: none)")
    parser.add_argument("--repeat-size", type=float, default=10, help="MiB, for --repeat")
    parser.add_argument("--screenshots", help="directory for a picture of each window")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)

    rows = []
    with XSession(accessibility=False) as session:
        for size in (float(s) for s in args.sizes.split(",")):
            rows.append(measure(session, args, size))
            r = rows[-1]
            paste = "still busy" if r["paste_wall"] is None else f"{r['paste_wall']:.1f} s"
            print(f"{r['size']:g} MiB: paste {r['paste_cpu']:.2f} s CPU ({paste}), "
                  f"idle {100 * r['idle']:.1f} % of a core, RSS {r['rss_before'] / MIB:.0f} -> "
                  f"{r['rss_after'] / MIB:.0f} MiB ({r['growth'] / MIB:+.1f} MiB beyond the "
                  f"text), one more key {1000 * r['type_cpu']:.0f} ms CPU, the road "
                  f"{1000 * r['press_cpu']:.0f} ms CPU, idle after {100 * r['idle_after']:.1f} %",
                  flush=True)
        if args.repeat > 0:
            first, last = measure_repeated(session, args)
            print(f"{args.repeat} pastes of {args.repeat_size:g} MiB, each over the whole text: "
                  f"RSS {first / MIB:.0f} MiB after the first, {last / MIB:.0f} MiB after the "
                  f"last ({(last - first) / MIB:+.1f} MiB; target at most +30)", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
