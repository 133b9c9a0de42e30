"""A private X session for one test run: Xvfb on a free display, a session D-Bus with the
accessibility bus, and openbox. Everything started here is ended by close(), also after a
failure or a signal; every wait has a deadline.

X queries about a window go through XSession.query(), which answers None when the window no
longer exists: a window that closes while it is looked at is gone, not a broken tool."""

import contextlib
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from checks import SessionError, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
RUSSIAN = "ru_RU.UTF-8"

# What xprop, xwininfo, xdotool and import print when a window they were asked about, or met
# while searching, was destroyed before they read it.
WINDOW_GONE = re.compile(r"BadWindow|Bad ?Drawable|No such window|no window with specified ID")


def missing_locale():
    """Why the Russian locale the program runs under cannot be used, or None."""
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True, timeout=10)
    if RUSSIAN.lower().replace("utf-8", "utf8") in listed.stdout.lower():
        return None
    return f"the locale {RUSSIAN} is not generated (scripts/setup generates it)"


def read_fd_line(fd, what, timeout):
    """Reads one line that a child writes to the pipe `fd` (Xvfb -displayfd, dbus-daemon
    --print-address)."""
    data = b""
    deadline = time.monotonic() + timeout
    os.set_blocking(fd, False)
    while not data.endswith(b"\n"):
        try:
            chunk = os.read(fd, 256)
            if not chunk:
                raise SessionError(f"{what} closed its pipe before reporting")
            data += chunk
        except BlockingIOError:
            if time.monotonic() > deadline:
                raise SessionError(f"timed out after {timeout:g} s waiting for {what}")
            time.sleep(0.02)
    return data.decode().strip()


class XSession:
    """Use as a context manager; `env` is the environment for programs in the session."""

    def __init__(self, width=1280, height=1024, accessibility=True, openbox_config=None):
        self.size = (width, height)
        self.accessibility = accessibility
        self.openbox_config = openbox_config or os.path.join(HERE, "openbox-rc.xml")
        self.children = []  # (name, Popen), ended in reverse order
        self.tmp = tempfile.mkdtemp(prefix="poezdka-session-")
        self.env = {}
        self.display = None

    def __enter__(self):
        try:
            self._start()
        except SessionError as error:
            logs = "".join(f"\n--- {name}:\n{self.log_text(name)[-2000:]}"
                           for name, _ in self.children)
            self.close()
            raise SessionError(f"{error}{logs}") from None
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _spawn(self, name, argv, **kw):
        log = open(os.path.join(self.tmp, name + ".log"), "wb")
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                start_new_session=True, **kw)
        log.close()
        self.children.append((name, proc))
        return proc

    def log_text(self, name):
        try:
            with open(os.path.join(self.tmp, name + ".log"), encoding="utf-8",
                      errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def _start(self):
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        base = {k: v for k, v in os.environ.items()
                if not k.startswith(("LC_", "DISPLAY", "WAYLAND", "DBUS_", "XDG_", "QT_"))
                and k not in ("LANG", "LANGUAGE", "XAUTHORITY")}
        base.update(XDG_RUNTIME_DIR=runtime,
                    XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                    XDG_CACHE_HOME=os.path.join(self.tmp, "cache"),
                    LANG="C.UTF-8")
        self.env = base

        read_end, write_end = os.pipe()
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp",
                             "-noreset"], pass_fds=(write_end,), env=base)
        os.close(write_end)
        try:
            self.display = ":" + read_fd_line(read_end, "Xvfb's display number", 15)
        finally:
            os.close(read_end)
        base["DISPLAY"] = self.display

        if self.accessibility:
            read_end, write_end = os.pipe()
            self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 f"--print-address={write_end}"], pass_fds=(write_end,),
                        env=base)
            os.close(write_end)
            try:
                base["DBUS_SESSION_BUS_ADDRESS"] = read_fd_line(read_end, "the session bus", 15)
            finally:
                os.close(read_end)
            # Qt joins the accessibility bus only if it is up when the application starts.
            self.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                      "/org/a11y/bus", "org.a11y.Bus.GetAddress"], timeout=30)

        self._spawn("openbox", ["openbox", "--sm-disable", "--config-file",
                                self.openbox_config], env=base)
        wait_until("openbox to manage the screen",
                   lambda: "window id" in self.run(["xprop", "-root",
                                                    "_NET_SUPPORTING_WM_CHECK"], check=False),
                   15)

    def run(self, argv, check=True, timeout=15):
        """Runs a client of the session and returns its standard output."""
        done = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                              timeout=timeout)
        if check and done.returncode != 0:
            raise SessionError(f"{' '.join(argv)} failed ({done.returncode}): "
                               f"{done.stderr.strip()}")
        return done.stdout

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

    @contextlib.contextmanager
    def program(self, argv, lang=RUSSIAN, **extra_env):
        """Runs the program under test in the session, under `lang` (the Russian locale by
        default) and, in a session with the accessibility bus, with the accessibility bridge
        on; its output goes to a log. At the end stops it if it is still running (terminate,
        then kill) and prints what it wrote."""
        env = dict(self.env, LANG=lang, QT_QPA_PLATFORM="xcb", **extra_env)
        if self.accessibility:
            env.setdefault("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1")
        log_path = os.path.join(self.tmp, "program.log")
        with open(log_path, "wb") as log:
            process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=log)
        try:
            yield process
        finally:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(timeout=10)
            with open(log_path, encoding="utf-8", errors="replace") as f:
                output = f.read().strip()
            if output:
                print("--- the program's output:\n" + output)

    def close(self):
        for name, proc in reversed(self.children):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait(timeout=5)
            # Services that dbus-daemon started (the accessibility bus and registry) share
            # its process group and may outlive it.
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        self.children.clear()
        shutil.rmtree(self.tmp, ignore_errors=True)
