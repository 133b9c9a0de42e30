#!/usr/bin/python3
"""The real binary with a session bus that accepts connections and never answers (a stopped or
wedged dbus-daemon; here a listener of the test's own), under Xvfb with openbox and with the
accessibility bridge asked for.

Each row starts the program on that bus and ends it with a termination signal, either while the
program waits for the bus's answer (as soon as the listener has accepted its connection) or once
its window is shown. The window must appear, the bus be given up with one line on standard error
and nothing more asked of it, and each signal end the process with exit code 0.

    PYTHONPATH=tests/support tests/e2e/silent_bus_e2e.py --binary build/release/src/app/poezdka
"""

import os
import signal
import socket
import subprocess
import sys
import threading
import time

import harness
from checks import Failure, expect, wait_until

ROWS = [("while the bus is asked", signal.SIGTERM),
        ("while the bus is asked", signal.SIGHUP),
        ("with the window shown", signal.SIGTERM),
        ("with the window shown", signal.SIGINT)]


class SilentBus:
    """A Unix socket that accepts every connection, keeps it open and never writes."""

    def __init__(self, path):
        self.path = path
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(16)
        self.accepted = []
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:  # closed
                return
            with self.lock:
                self.accepted.append(connection)

    def connections(self):
        with self.lock:
            return len(self.accepted)

    def close(self):
        self.listener.close()
        with self.lock:
            for connection in self.accepted:
                connection.close()


def main():
    args = harness.arguments(__doc__).parse_args()

    def body(session):
        for number, (when, signum) in enumerate(ROWS):
            name = signal.Signals(signum).name
            bus = SilentBus(os.path.join(session.tmp, f"silent-bus-{number}"))
            address = f"unix:path={bus.path}"
            try:
                started = time.monotonic()
                with session.program([args.binary],
                                     DBUS_SESSION_BUS_ADDRESS=address) as program:
                    if when == "with the window shown":
                        wait_until("the program's window",
                                   lambda: session.visible_windows(program.pid), 20)
                        print(f"ok: the window shown {time.monotonic() - started:.2f} s "
                              "after the start")
                    else:
                        wait_until("the program's connection", bus.connections, 20,
                                   interval=0.005)
                    program.send_signal(signum)
                    try:
                        code = program.wait(timeout=10)
                    except subprocess.TimeoutExpired:
                        raise Failure(f"{when}: still running 10 s after {name}") from None
                    expect(f"{when}: exit code after {name}", 0, code)
                said = session.log_text("program").splitlines()
                if when == "with the window shown":
                    expect(f"{when}: standard error",
                           [f"{os.path.basename(args.binary)}: the session bus at {address} "
                            "does not answer; going on without it (no accessibility)"], said)
                    expect(f"{when}: connections to the bus", 1, bus.connections())
            finally:
                bus.close()

    return harness.run(body, timeout=args.timeout)


if __name__ == "__main__":
    sys.exit(main())
