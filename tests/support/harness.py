"""The one way a session test runs: check what it needs, start a private session (X11 by
default, or Wayland), run the test's body in it and report.

    def body(session):
        with session.program([args.binary]) as program:
            ...  # checks that raise checks.Failure

    args = harness.arguments(__doc__).parse_args()
    sys.exit(harness.run(body, timeout=args.timeout))

The run prints "PASS" and returns 0; prints "FAIL: why" and returns 1 when a check fails, the
session cannot be set up, a tool times out, the whole-run timeout passes or a signal stops it;
prints "SKIPPED: why" and returns 77 (CTest's SKIP_RETURN_CODE) when a tool named in
`skip_without` is not installed. The session is torn down in every case."""

import argparse
import os
import shutil
import signal
import subprocess
import traceback

from checks import Failure, SessionError
from session import missing_locale
from xsession import XSession

SKIP = 77


def arguments(doc, timeout=150):
    """The command line every session test takes, for the test to add its own options to:
    --binary (the program under test, made absolute) and --timeout (seconds for the whole
    run, `timeout` unless given). The description is the first line of `doc`."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--binary", required=True, type=os.path.abspath)
    parser.add_argument("--timeout", type=int, default=timeout,
                        help="seconds for the whole run")
    return parser


def _attempt(body, start_session, last):
    """Runs body(session) in a fresh session; returns why it failed, or None. After the last
    body the whole-run timeout is stopped, so that it cannot cut the teardown short."""
    try:
        with start_session() as session:
            # Clients started by the body itself (pyatspi, which reads the environment when
            # it is imported) join the session's display and buses.
            os.environ.update(session.env)
            body(session)
            if last:
                signal.alarm(0)
    except (Failure, SessionError, subprocess.TimeoutExpired) as error:
        return str(error)
    except Exception:  # noqa: BLE001 - a broken test reports like a failed one
        traceback.print_exc()
        return "the test itself raised (traceback above)"
    return None


def run(body, *, session=XSession, timeout=150, size=(1280, 1024), accessibility=True,
        needs_locale=True, skip_without=(), cases=None):
    """Runs body(session) in a fresh session made by session(*size, accessibility=...) (an
    XSession unless given, a WaylandSession for instance) and reports as described above.
    `skip_without` lists programs (or, for a path, files) whose absence makes the test
    skipped; a missing Russian locale fails it when `needs_locale`, since the set-up script
    generates it.

    With `cases`, a mapping from a name to more keyword arguments for the session, the body
    runs once for each, as body(session, name), each in a fresh session and all within the one
    whole-run timeout; every case runs even after one has failed (but none after a signal or
    the timeout), each failure is reported as "FAIL: name: why", and the test passes when all
    of them do."""
    for tool in skip_without:
        if not (os.path.exists(tool) if os.sep in tool else shutil.which(tool)):
            print(f"SKIPPED: {tool} is not installed")
            return SKIP
    if needs_locale and (missing := missing_locale()) is not None:
        print(f"FAIL: {missing}")
        return 1

    names = [None] if cases is None else list(cases)
    stopped = []

    def stop(signum, _frame):
        stopped.append(signum)
        raise Failure(f"stopped by signal {signal.Signals(signum).name}")

    for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGALRM):
        signal.signal(signum, stop)
    signal.alarm(timeout)
    failed = False
    try:
        for name in names:
            if stopped:  # the time is up, or the run was stopped: no further case starts
                break
            extra = {} if name is None else cases[name]
            if name is not None:
                print(f"-- {name}")
            why = _attempt(body if name is None else lambda s: body(s, name),
                           lambda: session(*size, accessibility=accessibility, **extra),
                           last=name == names[-1])
            if why is not None:
                print(f"FAIL: {why}" if name is None else f"FAIL: {name}: {why}")
                failed = True
    except Failure as error:  # a signal between two cases
        print(f"FAIL: {error}")
        failed = True
    finally:
        signal.alarm(0)
    if failed:
        return 1
    print("PASS")
    return 0
