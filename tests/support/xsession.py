"""A private X session for one test run: Xvfb on a free display, a session D-Bus with the
accessibility bus, and openbox (the parts every session has are in session.py).

X queries about a window go through XSession.query(), which answers None when the window no
longer exists: a window that closes while it is looked at is gone, not a broken tool."""

import os
import re
import subprocess
import time

from checks import SessionError, wait_until
from session import Session, read_fd_line

HERE = os.path.dirname(os.path.abspath(__file__))

# What xprop, xwininfo, xdotool and import print when a window they were asked about, or met
# while searching, was destroyed before they read it.
WINDOW_GONE = re.compile(r"BadWindow|Bad ?Drawable|No such window|no window with specified ID")


class XSession(Session):
    """Use as a context manager; `env` is the environment for programs in the session."""

    PROGRAM_ENV = {"QT_QPA_PLATFORM": "xcb"}

    def __init__(self, width=1280, height=1024, accessibility=True, openbox_config=None):
        super().__init__(width, height, accessibility)
        self.openbox_config = openbox_config or os.path.join(HERE, "openbox-rc.xml")
        self.display = None

    def _start(self):
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        base = self._clean_env(runtime)
        self.env = base

        read_end, write_end = os.pipe()
        # No auto-repeat (-r): a key that xdotool holds down is one press however long it is
        # held. With it, xdotool stalled past the repeat delay (0.66 s) on a loaded machine
        # typed more keys, and as xdotool lets go of a modifier before its key, Shift+Left
        # repeated as a plain Left, which drops the selection.
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp",
                             "-noreset", "-r"], pass_fds=(write_end,), env=base)
        os.close(write_end)
        try:
            self.display = ":" + read_fd_line(read_end, "Xvfb's display number", 15)
        finally:
            os.close(read_end)
        base["DISPLAY"] = self.display

        if self.accessibility:
            self._start_buses()

        self._spawn("openbox", ["openbox", "--sm-disable", "--config-file",
                                self.openbox_config], env=base)
        wait_until("openbox to manage the screen",
                   lambda: "window id" in self.run(["xprop", "-root",
                                                    "_NET_SUPPORTING_WM_CHECK"], check=False),
                   15)
        self._switch_to_test_keyboard()

    def _switch_to_test_keyboard(self):
        """Makes the X server's test keyboard, the one xdotool types on, the core keyboard, and
        waits until openbox has bound its keys again.

        The server's first test key changes the core keyboard's device, which it announces to
        every client as a new keyboard mapping; openbox then releases all its key grabs and
        takes them again. A key that reaches the server in between goes to the focused window
        instead, so a test's first key could be lost under load. An unbound key (Shift) makes
        the change here; openbox handles its events in order, so once it has answered a
        request sent after that key (two desktops, then one again) its grabs are back."""
        self.run(["xdotool", "key", "shift"])
        for count in ("2", "1"):
            try:
                wait_until(f"openbox to have {count} desktops", self._desktops_probe(count), 30)
            except SessionError as e:
                raise SessionError(f"{e} ({self._openbox_state()})") from None

    def _desktops_probe(self, count):
        """A probe for wait_until: whether openbox shows `count` desktops; if not, it asks for
        them, and again after each second without an answer. A request that openbox never
        answered was once waited for in vain on a loaded CI machine; asking again costs nothing,
        as any answer to a request sent after the key will do."""
        asked = None  # when the request was last sent

        def probe():
            nonlocal asked
            if dict(self.children)["openbox"].poll() is not None:
                raise SessionError(f"openbox ended before it had {count} desktops")
            shown = self.run(["xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"], check=False)
            if shown.strip().endswith(f"= {count}"):
                return True
            if asked is None or time.monotonic() - asked >= 1:
                self.run(["xdotool", "set_num_desktops", count])
                asked = time.monotonic()
            return False

        return probe

    def _openbox_state(self):
        """For a timeout's message: whether openbox still runs, and what it wrote."""
        proc = dict(self.children)["openbox"]
        code = proc.poll()
        state = "running" if code is None else f"exited with {code}"
        return f"openbox {state}; its log: {self.log_text('openbox').strip()[-300:]!r}"

    def query(self, argv, timeout=15):
        """Runs an X client that reads a window and returns its standard output, or None when
        a window it read was destroyed meanwhile; any other failure raises SessionError."""
        done = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                              timeout=timeout)
        if WINDOW_GONE.search(done.stderr):
            return None
        if done.returncode != 0:
            raise SessionError(f"{' '.join(argv)} failed ({done.returncode}): "
                               f"{done.stderr.strip()}")
        return done.stdout

    def visible_windows(self, pid):
        """The ids of the visible top-level windows of process `pid` that have a name. A
        search that met a window as it was destroyed is made again: its answer is incomplete.
        """
        argv = ["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "."]
        for _ in range(100):
            done = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                                  timeout=15)
            if not WINDOW_GONE.search(done.stderr):
                # xdotool search exits 1 when it finds nothing.
                if done.returncode not in (0, 1):
                    raise SessionError(f"{' '.join(argv)} failed ({done.returncode}): "
                                       f"{done.stderr.strip()}")
                return done.stdout.split()
            time.sleep(0.05)
        raise SessionError(f"{' '.join(argv)}: windows kept vanishing during 100 searches")

    def property(self, window, name, *options):
        """The line xprop prints for the property `name` of `window`, or None when the window
        is gone."""
        out = self.query(["xprop", "-id", str(window), *options, name])
        return None if out is None else out.strip()

    def active_window(self):
        """The id of the window the window manager calls active, or None."""
        match = re.search(r"window id # (0x[0-9a-f]+)",
                          self.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False))
        return int(match.group(1), 16) if match else None

    def press_alt_f4(self):
        """Presses Alt+F4 with xdotool, through the window manager's key bindings."""
        self.run(["xdotool", "key", "--clearmodifiers", "alt+F4"])
