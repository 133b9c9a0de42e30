#!/usr/bin/env python3
"""scripts/setup npm where the download fails: behind a proxy with a certificate authority of its
own (a registry on 127.0.0.1 whose certificate chain ends in a self-signed authority) and with no
registry answering (a closed port). Setup ends with 0 and one line naming the cause; the
browser test's axe-core rows then report themselves skipped with that cause, and fail under
CI=true.

    setup_npm_test.py --source . --browser-test tests/web/browser_test.py

Setup runs on a copy of the files it reads (scripts/setup, scripts/packages.txt and the npm
folder's package files), so the tree's own node_modules stays as it is.
"""
import argparse
import http.server
import os
import pathlib
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading


def make_chain(folder: pathlib.Path) -> pathlib.Path:
    """A self-signed authority and a certificate for 127.0.0.1 signed by it; returns the file
    holding the key, the certificate and the authority, as a proxy that intercepts sends them."""
    def openssl(*arguments):
        subprocess.run(["openssl", *arguments], cwd=folder, check=True, capture_output=True)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
            "-days", "2", "-subj", "/CN=Intercepting proxy authority")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "leaf.key", "-out", "leaf.csr",
            "-subj", "/CN=127.0.0.1")
    (folder / "leaf.ext").write_text("subjectAltName=IP:127.0.0.1\n")
    openssl("x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "leaf.pem", "-days", "2", "-extfile", "leaf.ext")
    chain = folder / "chain.pem"
    chain.write_text((folder / "leaf.pem").read_text() + (folder / "ca.pem").read_text())
    return chain


class Registry:
    """An https server on 127.0.0.1 that counts the TLS handshakes tried with it."""

    def __init__(self, chain: pathlib.Path, key: pathlib.Path):
        self.handshakes = 0
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(chain, key)
        registry = self

        class Server(http.server.ThreadingHTTPServer):
            def get_request(self):
                connection, address = super().get_request()
                registry.handshakes += 1
                return context.wrap_socket(connection, server_side=True), address

            def handle_error(self, request, client_address):
                pass  # the client refuses the certificate: that is the case under test

        self.server = Server(("127.0.0.1", 0), http.server.BaseHTTPRequestHandler)
        self.url = f"https://127.0.0.1:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()


def closed_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def copy_tree(source: pathlib.Path, into: pathlib.Path):
    for name in ("scripts/setup", "scripts/packages.txt", "tests/web/npm/package.json",
                 "tests/web/npm/package-lock.json"):
        (into / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source / name, into / name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--browser-test", required=True)
    args = parser.parse_args()
    source = pathlib.Path(args.source).resolve()
    for program in ("npm", "openssl"):
        if shutil.which(program) is None:
            print(f"SKIPPED: {program} is not installed")
            sys.exit(77)
    work = pathlib.Path(tempfile.mkdtemp(prefix="poezdka-setup-npm-"))
    failures = 0
    try:
        chain = make_chain(work)
        registry = Registry(chain, work / "leaf.key")
        rows = [("proxy with its own authority", registry.url, "SELF_SIGNED_CERT_IN_CHAIN: "),
                ("no registry answering", f"http://127.0.0.1:{closed_port()}/", "ECONNREFUSED: ")]
        for name, url, cause in rows:
            tree = work / re.sub(r"\W+", "-", name)
            copy_tree(source, tree)
            npm = tree / "tests/web/npm"
            # npm's own settings only: no proxy of the machine, no user configuration, an empty
            # cache (a cached tarball would need no download), no retries.
            env = {k: v for k, v in os.environ.items()
                   if not k.lower().endswith("_proxy") and not k.lower().startswith("npm_config_")
                   and k != "CI"}
            env.update(npm_config_registry=url, npm_config_cache=str(tree / "cache"),
                       npm_config_userconfig=str(tree / "npmrc"), npm_config_fetch_retries="0",
                       npm_config_strict_ssl="true")
            handshakes = registry.handshakes
            run = subprocess.run([str(tree / "scripts/setup"), "npm"], env=env, capture_output=True,
                                 text=True, timeout=300)
            lines = run.stdout.splitlines()
            expected_start = f"setup: npm ci in tests/web/npm failed ({cause}"
            expected_end = "); the tests that need its packages report themselves skipped"
            failure = npm / "node_modules" / ".install-failure"
            recorded = failure.read_text().strip() if failure.exists() else ""
            checks = [
                ("exit status 0", run.returncode == 0),
                ("nothing on standard error", run.stderr == ""),
                ("two lines: the step and its failure", len(lines) == 2
                 and lines[0] == "setup: npm ci in tests/web/npm"),
                ("the failure's line names the cause", len(lines) == 2
                 and lines[1].startswith(expected_start) and lines[1].endswith(expected_end)),
                ("the cause is kept for the tests", len(lines) == 2
                 and lines[1] == f"setup: {recorded}{expected_end[1:]}"),
                ("nothing installed", not (npm / "node_modules/axe-core").exists()
                 and not (npm / "node_modules/.installed-lock.json").exists()),
            ]
            if url == registry.url:
                checks.append(("npm reached the registry", registry.handshakes > handshakes))
            # The rows that need it, with and without CI.
            for ci, status, head in (("", 77, "SKIPPED: "), ("true", 1, "FAIL: ")):
                test_env = dict(env, CI=ci)
                browser = subprocess.run(
                    [sys.executable, args.browser_test, "--page", "unused", "--trip-rows", "unused",
                     "--rows", "axe", "--npm", str(npm)], env=test_env, capture_output=True,
                    text=True, timeout=120)
                expected = f"{head}axe-core is not installed: {recorded}"
                if ci:
                    expected += " (CI is set: a row that should run may not be skipped)"
                checks.append((f"axe rows with CI={ci!r}: exit {status}, {expected!r}",
                               browser.returncode == status and browser.stdout == expected + "\n"))
            for what, ok in checks:
                failures += not ok
                print(f"{'ok  ' if ok else 'FAIL'} {name}: {what}")
            if not all(ok for _, ok in checks):
                print(f"     setup's exit status {run.returncode}, output:\n{run.stdout}{run.stderr}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("PASS" if failures == 0 else f"FAIL: {failures} checks")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
