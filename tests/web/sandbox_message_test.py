#!/usr/bin/env python3
"""What web_browser says where Chromium has no usable sandbox: it runs browser_test.py as an
unprivileged user (nobody) in a user namespace of its own in which no further user namespace can
be made, as in a chroot or container without them, and expects the one line naming the cause
and the way out, and exit status 1. Needs root (to map the users of that namespace).

    sandbox_message_test.py BROWSER_TEST_ARGUMENTS...
"""
import ctypes
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

CLONE_NEWUSER = 0x10000000
NOBODY = 65534
EXPECTED = re.compile(r"FAIL: Chromium cannot start its sandbox: no user namespaces here "
                      r"\(user\.max_user_namespaces is 0\), as in a chroot or container made "
                      r"without them\. Allow unprivileged user namespaces \(.*\), or run the "
                      r"tests as root in such a throw-away root, where the test starts Chromium "
                      r"without its sandbox")


def run_without_user_namespaces(command, home):
    """Runs command as nobody in a new user namespace whose limit of user namespaces is 0;
    returns its exit status and output."""
    libc = ctypes.CDLL(None, use_errno=True)
    output_read, output_write = os.pipe()
    mapped_read, mapped_write = os.pipe()
    made_read, made_write = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            os.dup2(output_write, 1)
            os.dup2(output_write, 2)
            if libc.unshare(CLONE_NEWUSER) != 0:
                raise OSError(ctypes.get_errno(), "unshare(CLONE_NEWUSER)")
            os.write(made_write, b"1")
            os.read(mapped_read, 1)
            pathlib.Path("/proc/sys/user/max_user_namespaces").write_text("0\n")
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
            os.environ.update(HOME=home, TMPDIR=home)
            os.execvp(command[0], command)
        except BaseException as error:  # noqa: B036 - the child must never return
            os.write(2, f"the namespace could not be made: {error}\n".encode())
        os._exit(127)
    for fd in (output_write, made_write, mapped_read):
        os.close(fd)
    if os.read(made_read, 1) == b"1":
        # The first 65536 users and groups, as outside; root of the namespace is root's.
        for name in ("uid_map", "gid_map"):
            pathlib.Path(f"/proc/{pid}/{name}").write_text("0 0 65536\n")
    os.write(mapped_write, b"1")
    chunks = []
    while chunk := os.read(output_read, 65536):
        chunks.append(chunk)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), b"".join(chunks).decode(errors="replace")


def main():
    if os.geteuid() != 0:
        print("SKIPPED: needs root, to map the users of the namespace the browser test runs in")
        return 77
    if shutil.which("chromium") is None:
        print("SKIPPED: chromium is not installed (web_browser says so)")
        return 77
    if subprocess.run(["unshare", "--user", "true"], capture_output=True).returncode != 0:
        print("SKIPPED: this machine makes no user namespaces, so web_browser itself runs here as"
              " the case this test makes")
        return 77
    home = tempfile.mkdtemp(prefix="poezdka-no-userns-")
    try:
        os.chown(home, NOBODY, NOBODY)
        # nobody runs a copy of the test and its modules: the checkout may be where nobody can
        # read (root's home). It fails before it reads the page.
        root = pathlib.Path(__file__).resolve().parents[2]
        for folder in ("tests/web", "tests/support", "web"):
            shutil.copytree(root / folder, pathlib.Path(home) / folder,
                            ignore=shutil.ignore_patterns("npm", "__pycache__", "*.cpp", "*.h"))
        test = pathlib.Path(home) / "tests" / "web" / "browser_test.py"
        status, output = run_without_user_namespaces([sys.executable, str(test), *sys.argv[1:]], home)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print(output, end="")
    lines = output.splitlines()
    print(f"expected: exit status 1 and one line matching {EXPECTED.pattern}")
    print(f"got:      exit status {status}, last line {lines[-1] if lines else '(none)'!r}")
    if status != 1 or not any(EXPECTED.fullmatch(line) for line in lines):
        print("FAIL: web_browser does not say why Chromium cannot start without user namespaces")
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
