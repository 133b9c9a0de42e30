#!/usr/bin/env python3
"""Budgets of the web edition (a benchmark, not a test): the page's size without the font,
gzipped (target: at most 120 KB); navigation to the ten controls painted against the plain page
of bench/web/plain.html (first contentful paint, medians of 20 in headless Chromium, alternating;
target: at most 1.3 times); one press in the WebAssembly module under node (target: at most 5 µs).

    bench/web/web_bench.py [build/web]     (after ./scripts/web)
"""
import gzip
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent


def gz(data: bytes) -> int:
    return len(gzip.compress(data, compresslevel=9, mtime=0))


def paint_times(pages, runs):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    profile = tempfile.mkdtemp(prefix="poezdka-bench-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 "--window-size=640,360"] + (["--no-sandbox"] if os.geteuid() == 0 else []):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    times = {name: [] for name in pages}
    try:
        for name, path in pages.items():  # one warm-up each
            driver.get(path.as_uri())
        for _ in range(runs):
            for name, path in pages.items():
                driver.get("about:blank")
                driver.get(path.as_uri())
                fcp = None
                for _ in range(200):
                    fcp = driver.execute_script(
                        "const p = performance.getEntriesByName('first-contentful-paint')[0];"
                        "return p ? p.startTime : null")
                    if fcp is not None:
                        break
                times[name].append(fcp)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    return times


def main() -> int:
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "web").resolve()
    page = build / "poezdka.html"
    wasm = build / "web" / "poezdka.wasm"
    if not page.exists() or not wasm.exists():
        raise SystemExit(f"web_bench: {page} or {wasm} missing; run ./scripts/web first")
    with tempfile.TemporaryDirectory() as tmp:
        bare = pathlib.Path(tmp) / "poezdka-without-font.html"
        subprocess.run([sys.executable, ROOT / "web" / "build_page.py", "--wasm", wasm, "--out", bare],
                       check=True)
        size_bare = gz(bare.read_bytes())
    size_page = gz(page.read_bytes())
    print(f"size: page without the font {size_bare / 1024:.1f} KB gzipped (target <= 120 KB; "
          f"wasm {wasm.stat().st_size / 1024:.1f} KB raw); whole page {page.stat().st_size / 1024:.1f} KB, "
          f"{size_page / 1024:.1f} KB gzipped")

    times = paint_times({"poezdka": page, "plain": HERE / "plain.html"}, 20)
    ours = statistics.median(times["poezdka"])
    plain = statistics.median(times["plain"])
    print(f"paint: first contentful paint, median of 20: poezdka.html {ours:.1f} ms, plain page "
          f"{plain:.1f} ms, ratio {ours / plain:.2f} (target <= 1.3)")
    print("  poezdka.html: " + " ".join(f"{t:.1f}" for t in times["poezdka"]))
    print("  plain page:   " + " ".join(f"{t:.1f}" for t in times["plain"]))

    node = shutil.which("node") or "/usr/bin/node"
    press = subprocess.run([node, HERE / "press_bench.mjs", wasm], capture_output=True, text=True, check=True)
    print("press (target <= 5 µs for one press):")
    for line in press.stdout.strip().splitlines():
        print(f"  {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
