"""A private Wayland session for one end-to-end run: a headless sway (no screen, no input
devices), a session D-Bus with the accessibility bus, keys typed with wtype and screenshots
taken with grim (the parts every session has are in session.py).

sway refuses to run as root; run as root (as in CI), it runs as the user nobody, in a runtime
directory of its own, and the clients reach its socket by its absolute path."""

import glob
import json
import os

from checks import wait_until
from session import Session

NOBODY = 65534
SWAY_CONFIG = """\
# Windows float at the size they ask for, as on a desktop with a stacking window manager.
for_window [app_id=".*"] floating enable
bindsym Mod1+F4 kill
output * bg #336699 solid_color
"""


class WaylandSession(Session):
    """Use as a context manager; `env` is the environment for programs in the session. The
    program runs in the environment a Wayland session gives it: no Qt variable is added."""

    TMP_PREFIX = "poezdka-wayland-"

    def __init__(self, width=1280, height=1024, accessibility=True):
        super().__init__(width, height, accessibility)
        self.sway_socket = None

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

        base = self._clean_env(runtime)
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

        if self.accessibility:
            self._start_buses()
        # A keyboard for the whole session: without one the seat has none between two runs of
        # wtype (each brings its own and takes it away), and the window loses the keyboard
        # focus each time.
        self._spawn("keyboard", ["wtype", "-s", str(24 * 3600 * 1000)], env=base)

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

    def press_alt_f4(self):
        """Presses Alt+F4 with wtype; sway's binding for it asks the focused window to
        close."""
        self.keys("-M", "alt", "-k", "F4", "-m", "alt")

    def screenshot(self, path, box=None):
        argv = ["grim"]
        if box is not None:
            x, y, w, h = box
            argv += ["-g", f"{x},{y} {w}x{h}"]
        self.run(argv + [path], timeout=30)
