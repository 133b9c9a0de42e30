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
import sys
import threading
import time

import harness
from checks import expect, expect_signal_exit, wait_until

ASKED = "while the bus is asked"
SHOWN = "with the window shown"
# How the program is pointed at the silent bus (PATH: its socket; ABSTRACT: its name in the
# abstract namespace; RUNTIME: DBUS_SESSION_BUS_ADDRESS unset, the socket at libdbus's default
# place $XDG_RUNTIME_DIR/bus; BUS: the session's real bus), when the signal comes, which
# signal, and whether the bus is given up.
ROWS = [
    ("unix:path=PATH", ASKED, signal.SIGTERM, True),
    ("unix:path=PATH", ASKED, signal.SIGHUP, True),
    ("unix:path=PATH", SHOWN, signal.SIGTERM, True),
    ("unix:path=PATH", SHOWN, signal.SIGINT, True),
    ("unix:abstract=ABSTRACT,guid=0123456789abcdef0123456789abcdef", SHOWN, signal.SIGTERM, True),
    # libdbus goes on to the next address where one is not there.
    ("unix:path=PATH-none;unix:path=PATH", SHOWN, signal.SIGTERM, True),
    # The value escaped as D-Bus addresses escape it.
    ("unix:path=PATH_ESCAPED", SHOWN, signal.SIGTERM, True),
    ("RUNTIME", SHOWN, signal.SIGTERM, True),
    ("BUS", SHOWN, signal.SIGTERM, False),
]


class SilentBus:
    """A Unix socket that accepts every connection, keeps it open and never writes."""

    def __init__(self, path, abstract_name):
        self.path = path
        self.abstract_name = abstract_name
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.abstract = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.abstract.bind("\0" + abstract_name)
        self.abstract.listen(16)
        self.listener.listen(16)
        self.accepted = []
        self.lock = threading.Lock()
        for listener in (self.listener, self.abstract):
            threading.Thread(target=self._accept, args=(listener,), daemon=True).start()

    def _accept(self, listener):
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:  # closed
                return
            with self.lock:
                self.accepted.append(connection)

    def connections(self):
        with self.lock:
            return len(self.accepted)

    def address(self, form, session):
        if form == "BUS":
            return session.env["DBUS_SESSION_BUS_ADDRESS"]
        if form == "RUNTIME":
            return None
        escaped = "".join(c if c.isalnum() or c in "/._" else f"%{ord(c):02x}"
                          for c in self.path)
        return (form.replace("PATH_ESCAPED", escaped).replace("PATH", self.path)
                .replace("ABSTRACT", self.abstract_name))

    def close(self):
        self.abstract.close()
        self.listener.close()
        with self.lock:
            for connection in self.accepted:
                connection.close()


def main():
    args = harness.arguments(__doc__).parse_args()

    def body(session):
        program_name = os.path.basename(args.binary)
        for number, (form, when, signum, given_up) in enumerate(ROWS):
            name = signal.Signals(signum).name
            print(f"-- {form}, {name} {when}")
            runtime = os.path.join(session.tmp, f"runtime-{number}")
            os.mkdir(runtime, 0o700)
            bus = SilentBus(os.path.join(runtime, "bus"),
                            f"poezdka-silent-bus-{os.getpid()}-{number}")
            address = bus.address(form, session)
            try:
                started = time.monotonic()
                with session.program([args.binary], DBUS_SESSION_BUS_ADDRESS=address,
                                     XDG_RUNTIME_DIR=runtime) as program:
                    if when == SHOWN:
                        wait_until("the program's window",
                                   lambda: session.visible_windows(program.pid), 20)
                        print(f"ok: the window shown {time.monotonic() - started:.2f} s "
                              "after the start")
                    else:
                        wait_until("the program's connection", bus.connections, 20,
                                   interval=0.005)
                    expect_signal_exit(program, signum)
                if when == SHOWN:
                    # The line names the address that was silent, the last of a list here.
                    silent = (address or f"unix:path={bus.path}").split(";")[-1]
                    line = (f"{program_name}: the session bus at {silent} does not answer; "
                            "going on without it (no accessibility)")
                    expect("standard error", [line] if given_up else [],
                           session.log_text("program").splitlines())
                    expect("connections to the silent bus", 1 if given_up else 0,
                           bus.connections())
            finally:
                bus.close()

    return harness.run(body, timeout=args.timeout)


if __name__ == "__main__":
    sys.exit(main())
