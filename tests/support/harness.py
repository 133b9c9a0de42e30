"""The one way a session test runs: check what it needs, start the private X session, run the
test's body in it and report.

    def body(session):
        with session.program([binary]) as program:
            ...  # checks that raise checks.Failure

    sys.exit(harness.run(body, timeout=120))

The run prints "PASS" and returns 0; prints "FAIL: why" and returns 1 when a check fails, the
session cannot be set up, a tool times out, the whole-run timeout passes or a signal stops it;
prints "SKIPPED: why" and returns 77 (CTest's SKIP_RETURN_CODE) when a tool named in
`skip_without` is not installed. The session is torn down in every case."""

import os
import shutil
import signal
import subprocess
import traceback

from checks import Failure, SessionError
from session import missing_locale
from xsession import XSession

SKIP = 77


def _stop(signum, _frame):
    raise Failure(f"stopped by signal {signal.Signals(signum).name}")


def run(body, *, timeout=150, size=(1280, 1024), accessibility=True, needs_locale=True,
        skip_without=()):
    """Runs body(session) in a fresh XSession and reports as described above. `skip_without`
    lists programs (or, for a path, files) whose absence makes the test skipped; a missing
    Russian locale fails it when `needs_locale`, since the set-up script generates it."""
    for tool in skip_without:
        if not (os.path.exists(tool) if os.sep in tool else shutil.which(tool)):
            print(f"SKIPPED: {tool} is not installed")
            return SKIP
    if needs_locale and (missing := missing_locale()) is not None:
        print(f"FAIL: {missing}")
        return 1

    for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGALRM):
        signal.signal(signum, _stop)
    signal.alarm(timeout)
    try:
        with XSession(*size, accessibility=accessibility) as session:
            # Clients started by the body itself (pyatspi, which reads the environment when
            # it is imported) join the session's display and buses.
            os.environ.update(session.env)
            body(session)
            signal.alarm(0)
    except (Failure, SessionError, subprocess.TimeoutExpired) as error:
        print(f"FAIL: {error}")
        return 1
    except Exception:  # noqa: BLE001 - a broken test reports like a failed one
        traceback.print_exc()
        print("FAIL: the test itself raised (traceback above)")
        return 1
    finally:
        signal.alarm(0)
    print("PASS")
    return 0
