"""A private Wayland session for one end-to-end run: a headless sway (no screen, no input
devices), a session D-Bus with the accessibility bus, keys typed with wtype and screenshots
taken with grim. Everything started here is ended by close(), also after a failure or a
signal; every wait has a deadline.

sway refuses to run as root; run as root (as in CI), it runs as the user nobody, in a runtime
directory of its own, and the clients reach its socket by its absolute path."""

import glob
import json
import os
import shutil
import signal
import subprocess
import tempfile

from checks import SessionError, wait_until
from xsession import read_fd_line

NOBODY = 65534
SWAY_CONFIG = """\
# Windows float at the size they ask for, as on a desktop with a stacking window manager.
for_window [app_id=".*"] floating enable
bindsym Mod1+F4 kill
output * bg #336699 solid_color
"""


class WaylandSession:
    """Use as a context manager; `env` is the environment for programs in the session."""

    def __init__(self, width=1280, height=1024):
        self.size = (width, height)
        self.children = []  # (name, Popen), ended in reverse order
        self.tmp = tempfile.mkdtemp(prefix="poezdka-wayland-")
        self.env = {}
        self.sway_socket = None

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
        as_root = os.geteuid() == 0
        os.chmod(self.tmp, 0o711)
        runtime = os.path.join(self.tmp, "runtime")
        sway_runtime = os.path.join(self.tmp, "sway-runtime")
        sway_home = os.path.join(self.tmp, "sway-home")
        for d in (runtime, sway_runtime, sway_home):
            os.mkdir(d, 0o700)
        if as_root:
            for d in (sway_runtime, sway_home):
                os.chown(d, NOBODY, NOBODY)
        config = os.path.join(self.tmp, "sway.config")
        with open(config, "w", encoding="utf-8") as f:
            f.write(SWAY_CONFIG)
        os.chmod(config, 0o644)

        base = {k: v for k, v in os.environ.items()
                if not k.startswith(("LC_", "DISPLAY", "WAYLAND", "DBUS_", "XDG_", "QT_",
                                     "SWAYSOCK", "WLR_"))
                and k not in ("LANG", "LANGUAGE", "XAUTHORITY")}
        base.update(XDG_RUNTIME_DIR=runtime,
                    XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                    XDG_CACHE_HOME=os.path.join(self.tmp, "cache"),
                    LANG="C.UTF-8")
        sway_env = dict(base, HOME=sway_home, XDG_RUNTIME_DIR=sway_runtime,
                        WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                        WLR_RENDERER="pixman", WLR_HEADLESS_OUTPUTS="1")
        sway_env.pop("XDG_CONFIG_HOME")
        argv = ["sway", "--config", config]
        if as_root:
            argv = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] + argv
        self._spawn("sway", argv, env=sway_env)

        def sockets():
            found = [p for p in glob.glob(os.path.join(sway_runtime, "wayland-*"))
                     if not p.endswith(".lock")]
            ipc = glob.glob(os.path.join(sway_runtime, "sway-ipc.*.sock"))
            return (found[0], ipc[0]) if found and ipc else None

        display, self.sway_socket = wait_until("sway's sockets", sockets, 15)
        base["WAYLAND_DISPLAY"] = display
        base["SWAYSOCK"] = self.sway_socket
        self.env = base
        wait_until("sway to answer", lambda: self.sway(["-t", "get_version"], check=False), 15)
        self.sway(["output", "*", "resolution", f"{self.size[0]}x{self.size[1]}"])

        read_end, write_end = os.pipe()
        self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                             f"--print-address={write_end}"], pass_fds=(write_end,), env=base)
        os.close(write_end)
        try:
            base["DBUS_SESSION_BUS_ADDRESS"] = read_fd_line(read_end, "the session bus", 15)
        finally:
            os.close(read_end)
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=base, check=True,
                       stdout=subprocess.DEVNULL, timeout=15)
        # A keyboard for the whole session: without one the seat has none between two runs of
        # wtype (each brings its own and takes it away), and the window loses the keyboard
        # focus each time.
        self._spawn("keyboard", ["wtype", "-s", str(24 * 3600 * 1000)], env=base)

    def run(self, argv, check=True, timeout=15):
        """Runs a client of the session and returns its standard output."""
        done = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                              timeout=timeout)
        if check and done.returncode != 0:
            raise SessionError(f"{' '.join(argv)} failed ({done.returncode}): "
                               f"{done.stderr.strip()}")
        return done.stdout

    def sway(self, arguments, check=True):
        return self.run(["swaymsg"] + arguments, check=check)

    def windows(self, pid):
        """The toplevel windows of a process as sway's tree lists them."""
        found = []

        def walk(node):
            if node.get("pid") == pid:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(json.loads(self.sway(["-t", "get_tree", "--raw"])))
        return found

    def keys(self, *arguments):
        """Types with wtype; the pause first lets the program take the new keymap, which
        wtype sends before its keys."""
        self.run(["wtype", "-s", "300", "-d", "40"] + list(arguments))

    def screenshot(self, path, box=None):
        argv = ["grim"]
        if box is not None:
            x, y, w, h = box
            argv += ["-g", f"{x},{y} {w}x{h}"]
        self.run(argv + [path], timeout=30)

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
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        self.children.clear()
        shutil.rmtree(self.tmp, ignore_errors=True)
