#!/usr/bin/env python3
"""Lighthouse (npm, pinned to 12.2.3 in bench/web/npm) on the served site, in its mobile mode on
Debian's Chromium: the scores of performance (target: at least 98), accessibility, best
practices and SEO (targets: 100), and its audit of the page's content security policy ("CSP is
effective against XSS attacks", which scores nothing: no finding of high severity). A check, not a
test: exits 1 when a score is under its target
and names the audits that cost points. Installs the pinned packages first (npm ci) when missing.

    bench/web/lighthouse.py [build/web] [--runs N]     (after ./scripts/web; N runs, median)
"""
import argparse
import filecmp
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

from static_server import serve

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
NPM = HERE / "npm"
TARGETS = {"performance": 98, "accessibility": 100, "best-practices": 100, "seo": 100}


def install() -> pathlib.Path:
    lock, installed = NPM / "package-lock.json", NPM / "node_modules" / ".installed-lock.json"
    if not installed.exists() or not filecmp.cmp(lock, installed, shallow=False):
        subprocess.run(["npm", "ci", "--prefix", NPM, "--no-audit", "--no-fund", "--loglevel=error"],
                       check=True)
        shutil.copyfile(lock, installed)
    return NPM / "node_modules" / "lighthouse" / "cli" / "index.js"


def run(cli: pathlib.Path, url: str) -> dict:
    flags = "--headless=new --disable-gpu --no-first-run --disable-background-networking"
    if os.geteuid() == 0:
        flags += " --no-sandbox"
    with tempfile.TemporaryDirectory(prefix="poezdka-lighthouse-") as tmp:
        report = pathlib.Path(tmp) / "report.json"
        subprocess.run([shutil.which("node") or "/usr/bin/node", cli, url, "--quiet",
                        "--chrome-path=" + (shutil.which("chromium") or "/usr/bin/chromium"),
                        f"--chrome-flags={flags} --user-data-dir={tmp}/profile",
                        "--only-categories=" + ",".join(TARGETS), "--output=json",
                        f"--output-path={report}"], check=True)
        return json.loads(report.read_text(encoding="utf-8"))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", type=pathlib.Path, default=ROOT / "build" / "web")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    site = args.build.resolve() / "site"
    if not (site / "index.html").exists():
        raise SystemExit(f"lighthouse: {site}/index.html missing; run ./scripts/web first")
    cli = install()
    httpd, url = serve(site)
    scores = {name: [] for name in TARGETS}
    lost = {}
    policy = {}
    try:
        for _ in range(args.runs):
            report = run(cli, url)
            for name in TARGETS:
                scores[name].append(round(report["categories"][name]["score"] * 100))
                for ref in report["categories"][name]["auditRefs"]:
                    audit = report["audits"][ref["id"]]
                    if ref["weight"] > 0 and audit["score"] is not None and audit["score"] < 1:
                        lost[ref["id"]] = f"{audit['title']}: {audit.get('displayValue', audit['score'])}"
            for item in report["audits"]["csp-xss"]["details"]["items"]:
                policy[item.get("directive", "meta"), item["severity"]] = item["description"]
            metrics = {k: report["audits"][k]["numericValue"] for k in
                       ("first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
                        "cumulative-layout-shift", "speed-index")}
            print("  run: " + ", ".join(f"{k} {v:.0f}" if v > 1 else f"{k} {v:.3f}"
                                        for k, v in metrics.items()))
    finally:
        httpd.shutdown()
        httpd.server_close()
    version = report["lighthouseVersion"]
    print(f"Lighthouse {version}, {report['configSettings']['formFactor']}, {url}, median of {args.runs}:")
    failed = False
    for name, target in TARGETS.items():
        score = statistics.median(scores[name])
        failed |= score < target
        print(f"  {name}: {score:g} (target >= {target}; runs {' '.join(map(str, scores[name]))})")
    for audit, text in sorted(lost.items()):
        print(f"  costs points: {audit}: {text}")
    for (directive, severity), text in sorted(policy.items()):
        failed |= severity == "High"
        print(f"  content security policy, {severity.lower()}: {directive}: {text}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
