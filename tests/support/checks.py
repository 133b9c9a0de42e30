"""The vocabulary of a check in the session tests: a failed check, an expected value, a wait
with a deadline, a clean exit (on a close or a signal)."""

import signal
import subprocess
import time


class Failure(Exception):
    """A check of a session test did not hold."""


class SessionError(RuntimeError):
    """The test's surroundings (X server, buses, window manager, a tool) did not do their part."""


def expect(what, expected, got):
    if expected != got:
        raise Failure(f"{what}: expected {expected!r}, got {got!r}")
    print(f"ok: {what}: {got!r}")


def wait_until(what, probe, timeout, interval=0.05):
    """Calls probe() until it returns something true and returns that; raises SessionError
    naming `what` when `timeout` seconds pass first. The probe is called once more after the
    deadline, so a slow machine that got there just in time is not failed."""
    deadline = time.monotonic() + timeout
    while True:
        late = time.monotonic() > deadline
        value = probe()
        if value:
            return value
        if late:
            raise SessionError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def expect_clean_close(program, press_keys, what="Alt+F4"):
    """Closes the program's window with press_keys() (a session's press_alt_f4, unless a test
    closes it otherwise) and checks that the process `program` (a Popen) then ends within 30 s
    with exit code 0."""
    press_keys()
    try:
        code = program.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure(f"the process was still running 30 s after {what} closed the window")
    expect("exit code after closing the window", 0, code)


def expect_signal_exit(program, signum):
    """Sends the signal `signum` to the process `program` (a Popen) and checks that it then
    ends within 10 s with exit code 0."""
    name = signal.Signals(signum).name
    program.send_signal(signum)
    try:
        code = program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure(f"the process was still running 10 s after {name}") from None
    expect(f"exit code after {name}", 0, code)
