"""A private Wayland session without a seat: weston's headless backend (no screen, no input
device, so no wl_seat at all, as in a kiosk or a compositor started before its input devices),
rendered by pixman so that screenshots show what the clients drew, and a session D-Bus with
the accessibility bus (the parts every session has are in session.py)."""

import glob
import os
import subprocess

from checks import SessionError, wait_until
from session import Session

SOCKET = "wayland-poezdka"
# Windows shown and gone at once, so that a screenshot shows them as they are drawn.
WESTON_INI = """\
[shell]
animation=none
close-animation=none
startup-animation=none
focus-animation=none
"""


class WestonSession(Session):
    """Use as a context manager; `env` is the environment for programs in the session. The
    program runs in the environment a Wayland session gives it: no Qt variable is added."""

    TMP_PREFIX = "poezdka-weston-"

    def _start(self):
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        base = self._clean_env(runtime)
        self.env = base
        config = os.path.join(self.tmp, "weston.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write(WESTON_INI)
        # --debug offers the screenshooter to clients.
        self._spawn("weston", ["weston", f"--config={config}", "--backend=headless-backend.so",
                               "--use-pixman",
                               f"--width={self.size[0]}", f"--height={self.size[1]}",
                               f"--socket={SOCKET}", "--idle-time=0", "--debug"], env=base)
        socket = os.path.join(runtime, SOCKET)
        wait_until("weston's socket", lambda: os.path.exists(socket), 15)
        base["WAYLAND_DISPLAY"] = SOCKET
        wait_until("weston to answer", lambda: self.run(["weston-info"], check=False), 15)
        if "wl_seat" in self.run(["weston-info"]):
            raise SessionError("weston's headless backend offers a seat")
        if self.accessibility:
            self._start_buses()

    def screenshot(self, path):
        """Writes the whole output as PNG to `path` (weston-screenshooter)."""
        shots = os.path.join(self.tmp, "shots")
        os.makedirs(shots, exist_ok=True)
        for old in glob.glob(os.path.join(shots, "*.png")):
            os.remove(old)
        done = subprocess.run(["weston-screenshooter"], cwd=shots, env=self.env,
                              capture_output=True, text=True, timeout=30)
        taken = glob.glob(os.path.join(shots, "*.png"))
        if done.returncode != 0 or len(taken) != 1:
            raise SessionError(f"weston-screenshooter failed ({done.returncode}): "
                               f"{done.stderr.strip()}")
        os.replace(taken[0], path)
