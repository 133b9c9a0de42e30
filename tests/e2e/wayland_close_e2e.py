#!/usr/bin/python3
"""Starts and ends the real binary natively on Wayland (a headless sway), many times over.

Each run starts the program in the environment of a Wayland session, waits for its window and
ends it one of these ways, then measures how long the process takes to end after the request:

    close           the compositor asks the window to close (what Alt+F4 or a title bar's
                    button does)
    sigterm         SIGTERM, as a session's log-off sends it
    notice          the compositor closes the window while the notice «Ошибка» is open
    report          the compositor closes the window while the overflow report is open
    notice-sigterm  SIGTERM while the notice is open
    report-sigterm  SIGTERM while the report is open

A process that has not ended 5 s after the request is a hang (it is then killed, and the runs go
on). The run fails on any hang, any exit code other than 0 and, with --max-exit, any exit slower
than that many seconds; it prints, for each way, the count of runs and hangs and the exit times
(minimum, median, 90th and 99th percentile, maximum). With --load N, N busy loops (one per core
by default: --load 0) keep every core busy while the runs go on.

    PYTHONPATH=tests/support tests/e2e/wayland_close_e2e.py --binary build/release/src/app/poezdka \
        --runs 100 --ways close,sigterm --load 0 --max-exit 0.2
"""

import json
import os
import select
import signal
import socket
import statistics
import struct
import subprocess
import sys
import time

import harness
from checks import Failure, SessionError, wait_until
from session import lsan_without_teardown
from waylandsession import WaylandSession

WAYS = ("close", "sigterm", "notice", "report", "notice-sigterm", "report-sigterm")
HANG_SECONDS = 5.0
# Keys that bring up the notice (a distance that is not a number) and the report (a distance
# beyond the range of a double): typed into Edit1, then Enter along the fields to Button1 and
# Enter on it.
NOTICE_KEYS = ["x", "-k", "Return", "1", "-k", "Return", "1", "-k", "Return", "-k", "Return"]
REPORT_KEYS = ["1E400", "-k", "Return", "1", "-k", "Return", "1", "-k", "Return", "-k", "Return"]


class SwayIpc:
    """sway's IPC socket spoken directly: a command reaches the compositor without starting
    swaymsg, so that the time measured is the program's, not a client's start-up."""

    RUN_COMMAND = 0
    GET_TREE = 4

    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(path)

    def close(self):
        self.socket.close()

    def send(self, kind, payload=""):
        data = payload.encode()
        self.socket.sendall(b"i3-ipc" + struct.pack("<II", len(data), kind) + data)

    def receive(self):
        header = self._exactly(14)
        length, _ = struct.unpack("<II", header[6:])
        return json.loads(self._exactly(length))

    def _exactly(self, count):
        data = b""
        while len(data) < count:
            chunk = self.socket.recv(count - len(data))
            if not chunk:
                raise SessionError("sway closed its IPC socket")
            data += chunk
        return data

    def windows(self, pid):
        """The program's toplevel windows, oldest first, as (con_id, focused)."""
        self.send(self.GET_TREE)
        found = []

        def walk(node):
            if node.get("pid") == pid:
                found.append((node["id"], node.get("focused")))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.receive())
        return sorted(found)


def busy_loops(count, seconds):
    """Starts `count` busy loops, each ended by `timeout` after `seconds` at the latest."""
    return [subprocess.Popen(["timeout", str(seconds), "sh", "-c", "while :; do :; done"],
                             stdin=subprocess.DEVNULL, start_new_session=True)
            for _ in range(count)]


def end_loops(loops):
    for loop in loops:
        try:
            os.killpg(loop.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        loop.wait()


class Runs:
    def __init__(self, session, binary, max_exit):
        self.session = session
        self.binary = binary
        self.max_exit = max_exit
        self.ipc = SwayIpc(session.sway_socket)
        self.times = {way: [] for way in WAYS}
        self.hangs = {way: 0 for way in WAYS}
        self.problems = []

    def one(self, way):
        env = dict(self.session.env, LANG="ru_RU.UTF-8", LSAN_OPTIONS=lsan_without_teardown())
        log = open(os.path.join(self.session.tmp, "program.log"), "wb")
        program = subprocess.Popen([self.binary], env=env, stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=log)
        log.close()
        ended = os.pidfd_open(program.pid)
        try:
            main = wait_until("the program's window", lambda: self.ipc.windows(program.pid),
                              60)[0][0]
            if way != "close" and way != "sigterm":
                wait_until("the window to have the keyboard focus",
                           lambda: self.ipc.windows(program.pid)[0][1], 30)
                self.session.keys(*(REPORT_KEYS if way.startswith("report") else NOTICE_KEYS))
                wait_until("the message box", lambda: len(self.ipc.windows(program.pid)) == 2,
                           30)
            by_compositor = not way.endswith("sigterm")
            start = time.monotonic()
            if by_compositor:
                self.ipc.send(SwayIpc.RUN_COMMAND, f"[con_id={main}] kill")
            else:
                program.send_signal(signal.SIGTERM)
            poller = select.poll()
            poller.register(ended, select.POLLIN)
            done = poller.poll(HANG_SECONDS * 1000)
            took = time.monotonic() - start
            if by_compositor:
                self.ipc.receive()
            if not done:
                self.hangs[way] += 1
                program.kill()
                program.wait()
                self.problems.append(f"{way}: still running {HANG_SECONDS:g} s after the request")
                return
            code = program.wait()
            self.times[way].append(took)
            if code != 0:
                self.problems.append(f"{way}: exit code {code}")
                print(f"--- {way}: exit code {code}; the program's output:\n"
                      + self.session.log_text("program")[-6000:])
            elif self.max_exit is not None and took > self.max_exit:
                self.problems.append(f"{way}: ended {took * 1000:.0f} ms after the request")
        finally:
            os.close(ended)
            if program.poll() is None:
                program.kill()
                program.wait()

    def report(self, ways):
        for way in ways:
            times = sorted(self.times[way])
            line = f"{way}: {len(times) + self.hangs[way]} runs, {self.hangs[way]} hangs"
            if times:
                def at(share):
                    return times[min(len(times) - 1, int(share * len(times)))] * 1000
                line += (f"; exit ms min {times[0] * 1000:.1f}, median "
                         f"{statistics.median(times) * 1000:.1f}, p90 {at(0.9):.1f}, "
                         f"p99 {at(0.99):.1f}, max {times[-1] * 1000:.1f}")
            print(line)


def main():
    parser = harness.arguments(__doc__, timeout=900)
    parser.add_argument("--runs", type=int, default=2, help="runs for each way")
    parser.add_argument("--ways", default=",".join(WAYS),
                        help="comma-separated, of: " + ", ".join(WAYS))
    parser.add_argument("--load", type=int, default=None,
                        help="busy loops while the runs go on (0: one per core)")
    parser.add_argument("--max-exit", type=float, default=None,
                        help="seconds an exit may take at most")
    args = parser.parse_args()
    ways = args.ways.split(",")
    for way in ways:
        if way not in WAYS:
            parser.error(f"unknown way {way!r}")

    def body(session):
        runs = Runs(session, args.binary, args.max_exit)
        loops = []
        if args.load is not None:
            loops = busy_loops(args.load or os.cpu_count(), args.timeout)
        try:
            for index in range(args.runs):
                for way in ways:
                    runs.one(way)
                if (index + 1) % 50 == 0:
                    print(f"... {index + 1} runs of each", flush=True)
        finally:
            end_loops(loops)
            runs.ipc.close()
            runs.report(ways)
        if runs.problems:
            raise Failure(f"{len(runs.problems)} of {args.runs * len(ways)} runs: "
                          + "; ".join(runs.problems[:10]))

    return harness.run(body, session=WaylandSession, timeout=args.timeout,
                       skip_without=("sway", "wtype"))


if __name__ == "__main__":
    sys.exit(main())
