"""What the private sessions of the tests share (xsession.py on X11, waylandsession.py on
Wayland): children started in process groups of their own with their output in logs, a clean
environment, the session D-Bus with the accessibility bus, the program under test, and a
teardown that ends everything, also after a failure or a signal. Every wait has a deadline.

A kind of session derives from Session and starts its display server in _start()."""

import contextlib
import os
import shutil
import signal
import subprocess
import tempfile
import time

from checks import SessionError

RUSSIAN = "ru_RU.UTF-8"


def lsan_without_teardown():
    """LSAN_OPTIONS for a sanitizer build of the program where it ends without the toolkit's
    teardown (on Wayland, or once its display has gone): what Qt's platform plugins and the
    libraries under them still hold then is not the program's (tests/e2e/wayland-lsan.supp)."""
    here = os.path.dirname(os.path.abspath(__file__))
    return ":".join(filter(None, [
        os.environ.get("LSAN_OPTIONS"), "fast_unwind_on_malloc=0",
        "suppressions=" + os.path.join(here, os.pardir, "e2e", "wayland-lsan.supp")]))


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


class Session:
    """Use as a context manager; `env` is the environment for programs in the session."""

    TMP_PREFIX = "poezdka-session-"
    # Added to the program's environment by program().
    PROGRAM_ENV = {}

    def __init__(self, width=1280, height=1024, accessibility=True):
        self.size = (width, height)
        self.accessibility = accessibility
        self.children = []  # (name, Popen), ended in reverse order
        self.tmp = tempfile.mkdtemp(prefix=self.TMP_PREFIX)
        self.env = {}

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

    def _start(self):
        raise NotImplementedError

    def _clean_env(self, runtime):
        """The user's environment without anything of their own desktop session, with the
        session's runtime directory and a configuration and cache of its own."""
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("LC_", "DISPLAY", "WAYLAND", "DBUS_", "XDG_", "QT_",
                                    "SWAYSOCK", "WLR_"))
               and k not in ("LANG", "LANGUAGE", "XAUTHORITY")}
        env.update(XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                   XDG_CACHE_HOME=os.path.join(self.tmp, "cache"),
                   LANG="C.UTF-8")
        return env

    def _spawn(self, name, argv, **kw):
        log = open(os.path.join(self.tmp, name + ".log"), "wb")
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                start_new_session=True, **kw)
        log.close()
        self.children.append((name, proc))
        return proc

    def _start_buses(self):
        """Starts the session D-Bus for the programs run in `env` and has it start the
        accessibility bus."""
        read_end, write_end = os.pipe()
        self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                             f"--print-address={write_end}"], pass_fds=(write_end,),
                    env=self.env)
        os.close(write_end)
        try:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = read_fd_line(read_end, "the session bus", 15)
        finally:
            os.close(read_end)
        # Qt joins the accessibility bus only if it is up when the application starts.
        self.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                  "/org/a11y/bus", "org.a11y.Bus.GetAddress"], timeout=30)

    def log_text(self, name):
        try:
            with open(os.path.join(self.tmp, name + ".log"), encoding="utf-8",
                      errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def run(self, argv, check=True, timeout=15):
        """Runs a client of the session and returns its standard output."""
        done = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                              timeout=timeout)
        if check and done.returncode != 0:
            raise SessionError(f"{' '.join(argv)} failed ({done.returncode}): "
                               f"{done.stderr.strip()}")
        return done.stdout

    def press_alt_f4(self):
        """Presses Alt+F4 as a user does to close the active window."""
        raise NotImplementedError

    @contextlib.contextmanager
    def program(self, argv, lang=RUSSIAN, **extra_env):
        """Runs the program under test in the session, under `lang` (the Russian locale by
        default) and, in a session with the accessibility bus, with the accessibility bridge
        on; its output goes to a log; a variable given as None is left out of its environment.
        At the end stops it if it is still running (terminate, then kill) and prints what it
        wrote."""
        env = dict(self.env, LANG=lang, **self.PROGRAM_ENV, **extra_env)
        env = {name: value for name, value in env.items() if value is not None}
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
