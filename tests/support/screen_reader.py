"""Debian's Orca in a test session, what it says read back as text.

    orca = ScreenReader(session)
    orca.start()                                  # once it has said it is on
    orca.says(lambda: session.run(["xdotool", "key", "Return"]),
              ["return", "Вычислить нажимаемая кнопка."], "Enter moves to Button1")

Orca runs with its default settings and a silent speech server (orca_silent.py); each
utterance is a line of its debug log. A step's words are everything Orca says from the step's
input until it is idle again: its queue of accessibility events empty and nothing more written
for a while, so a word said twice or late is part of the step and fails it."""

import os
import re
import time

from checks import Failure, SessionError, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
# "SPEECH OUTPUT: 'text'" and then, for a message or a key, the voice it is said in.
UTTERANCE = re.compile(r" - SPEECH OUTPUT: '(.*?)'(?: voice=\w+)? ?(?:\{.*|None)?$")
QUEUED = " - EVENT MANAGER: Queueing "
DEQUEUED = " - EVENT MANAGER: Dequeued "
QUIET = 0.4  # seconds without a new line of the log after which Orca is taken to be idle
ORCA_VERSION = re.compile(r'^version\s*=\s*"43\.', re.MULTILINE)
ORCA_PLATFORM = "/usr/lib/python3/dist-packages/orca/orca_platform.py"


def other_orca():
    """Why a test cannot check the words of the Orca installed (they are Debian 12's Orca 43's),
    or "" (also where none is installed, which the test's needs report)."""
    try:
        with open(ORCA_PLATFORM, encoding="utf-8") as f:
            if ORCA_VERSION.search(f.read()) is None:
                return f"the Orca installed is not version 43 ({ORCA_PLATFORM})"
    except OSError:
        pass
    return ""


class ScreenReader:
    def __init__(self, session, lang="ru_RU.UTF-8"):
        self.session = session
        self.lang = lang
        self.log = os.path.join(session.tmp, "orca-debug.log")
        self.process = None

    def start(self, greeting="Чтение с экрана включено."):
        """Starts Orca and waits until it has said `greeting` and is idle."""
        prefs = os.path.join(self.session.tmp, "orca-prefs")
        os.mkdir(prefs)
        env = {k: v for k, v in self.session.env.items() if k != "PYTHONPATH"}
        env.update(LANG=self.lang)
        self.process = self.session._spawn(
            "orca", ["/usr/bin/python3", os.path.join(HERE, "orca_silent.py"), prefs, self.log],
            env=env)
        self.says(lambda: None, [greeting], "Orca's start", timeout=60)

    def _lines(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def utterances(self):
        return [m.group(1).strip() for m in map(UTTERANCE.search, self._lines()) if m]

    def _idle_probe(self):
        """A probe for wait_until: whether Orca has handled every event it queued and written
        nothing for QUIET seconds."""
        last = {"size": -1, "since": time.monotonic()}

        def idle():
            if self.process.poll() is not None:
                raise SessionError(f"Orca ended ({self.process.returncode}); "
                                   f"{self.session.log_text('orca').strip()[-500:]!r}")
            size = os.path.getsize(self.log) if os.path.exists(self.log) else 0
            now = time.monotonic()
            if size != last["size"]:
                last.update(size=size, since=now)
                return False
            if now - last["since"] < QUIET:
                return False
            lines = self._lines()
            return sum(QUEUED in l for l in lines) == sum(DEQUEUED in l for l in lines)

        return idle

    def idle(self, timeout=30):
        wait_until("Orca to be idle", self._idle_probe(), timeout)

    def heard(self, action, what, settle=None, timeout=30):
        """Runs action() and returns (and prints) what Orca then says until it is idle, once
        settle() holds where given: for a step whose exact words are not the point."""
        start = len(self.utterances())
        action()
        idle = self._idle_probe()
        try:
            wait_until(f"{what}: Orca to be idle",
                       lambda: (settle is None or settle()) and idle(), timeout)
        except SessionError as error:
            # What Orca last did, which tells a silent Orca (no window event came) from a slow
            # one.
            log = "\n  ".join(self._lines()[-20:])
            raise Failure(f"{error}; it said {self.utterances()[start:]}; the end of its log:\n"
                          f"  {log}") from None
        got = self.utterances()[start:]
        print(f"..: {what}: said {got}")
        return got

    def says(self, action, expected, what, timeout=20):
        """Runs action() and checks that Orca then says exactly `expected` (a list of
        utterances, in order) and nothing more before it is idle."""
        start = len(self.utterances())
        action()
        idle = self._idle_probe()
        try:
            wait_until(f"{what}: Orca to say {expected}",
                       lambda: len(self.utterances()) - start >= len(expected) and idle(),
                       timeout)
        except SessionError as error:
            # What Orca last did, which tells a silent Orca (no window event came) from a slow
            # one.
            log = "\n  ".join(self._lines()[-20:])
            raise Failure(f"{error}; it said {self.utterances()[start:]}; the end of its log:\n"
                          f"  {log}") from None
        got = self.utterances()[start:]
        print(f"{'ok' if got == expected else 'FAIL'}: {what}: said {got}")
        if got != expected:
            raise Failure(f"{what}: Orca should say {expected}, said {got}")
