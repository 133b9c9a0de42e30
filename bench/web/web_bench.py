#!/usr/bin/env python3
"""Budgets of the web edition (a benchmark, not a test):
- weight: the one-file page gzipped, font included (target: at most 60 KB), and what the site's
  first visit transfers gzipped (its page, module and font);
- paint: the first contentful paint of the page against bench/web/plain.html (the same ten
  controls, no script, no font): the one-file page from disk and over http on 127.0.0.1, and the
  site over http, each against the plain page loaded the same way, with the CPU at full speed
  (target: at most 1.1 times) and throttled four times, as a mid-range phone (target: at most
  1.15 times); 100 runs in headless Chromium, each row in a browser of its own, a run loading
  both pages one after the other (which first, alternating; each left once it is ready), no
  cache and no service worker. The figure held against the target is the median of the runs'
  ratios, with its middle 95 % over resampled runs; the ratio of the two medians is printed
  beside it. A shared machine drifts between quick and slow stretches lasting several loads,
  and throttled paints of the plain page alone spread from 80 to 260 ms: a ratio of medians
  then moves with the stretch each median falls in, while the two loads of one run see the
  same stretch. Chromium floors the paint times of a page that is not cross-origin isolated to
  4 ms, 0.09 of a ratio at full speed (about 45 ms): over http every page is served isolated
  (the headers below) and timed to a few µs; from disk no page can be, and those times come in
  steps of 4 ms;
- one press in the WebAssembly module under node (target: at most 3 µs).

    bench/web/web_bench.py [build/web] [--runs N]     (after ./scripts/web)
"""
import argparse
import gzip
import os
import pathlib
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

from static_server import serve

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
TARGETS = {1: 1.1, 4: 1.15}  # CPU throttling rate: the ratio not to exceed
# What makes a served page cross-origin isolated, so that its paint times are not floored.
ISOLATED = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}
# A page has done its work when it is loaded and nothing in it is inert any more (the window is
# until its script is ready). What it still did after its paint (fetching and compiling the core,
# the font) would otherwise go on under the next load, whichever page that is.
SETTLED = "return document.readyState === 'complete' && !document.querySelector('[inert]')"


def gz(data: bytes) -> int:
    return len(gzip.compress(data, compresslevel=9, mtime=0))


def start_browser(profile: str):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 "--window-size=640,360"] + (["--no-sandbox"] if os.geteuid() == 0 else []):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                            options=options)


def paint_times(driver, pages: dict, runs: int, rate: int, blank: str = "about:blank") -> dict:
    """The first contentful paint of each page (URL) in each of `runs` runs at the CPU rate; a
    run loads every page once, in the given order or (every other run) the reverse, each load
    from the blank page and left once the page has settled. A blank page served isolated, as the
    pages are, starts each load from an isolated document (from about:blank the isolated plain
    page painted later, 55.6 against 51.7 ms at full speed); such loads must come out isolated."""
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
    driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": rate})
    times = {name: [] for name in pages}
    try:
        for url in pages.values():  # one warm-up each
            driver.get(url)
        for run in range(runs):
            order = list(pages.items())
            for name, url in order if run % 2 == 0 else reversed(order):
                driver.get(blank)
                driver.get(url)
                paint = None
                for _ in range(400):
                    paint = driver.execute_script(
                        "const p = performance.getEntriesByName('first-contentful-paint')[0];"
                        "return p ? [p.startTime, crossOriginIsolated] : null")
                    if paint is not None:
                        break
                if paint is None:
                    raise SystemExit(f"web_bench: no first contentful paint on {url}")
                if blank != "about:blank" and not paint[1]:
                    raise SystemExit(f"web_bench: {url} is not cross-origin isolated")
                times[name].append(paint[0])
                for _ in range(2000):
                    if driver.execute_script(SETTLED):
                        break
                else:
                    raise SystemExit(f"web_bench: {url} never got ready")
    finally:
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
    return times


def paired_ratio(ours: list, plain: list, resamples: int = 2000) -> tuple:
    """The median of the runs' ratios (our page's paint over the plain page's in the same run)
    and the middle 95 % of that median over resampled runs, so that a ratio is read with the
    spread of this machine: runs with ratios 1.0, 1.1, 1.2 -> (1.1, 1.0, 1.2)."""
    rng = random.Random(1)
    ratios = [o / p for o, p in zip(ours, plain)]
    medians = sorted(statistics.median(rng.choices(ratios, k=len(ratios)))
                     for _ in range(resamples))
    return (statistics.median(ratios), medians[int(0.025 * resamples)],
            medians[int(0.975 * resamples) - 1])


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", type=pathlib.Path, default=ROOT / "build" / "web")
    parser.add_argument("--runs", type=int, default=100)
    args = parser.parse_args()
    build = args.build.resolve()
    page, site, wasm = build / "poezdka.html", build / "site", build / "web" / "poezdka.wasm"
    font = build / "web" / "PoezdkaSans.woff2"
    for needed in (page, site / "index.html", wasm, font):
        if not needed.exists():
            raise SystemExit(f"web_bench: {needed} missing; run ./scripts/web first")

    with tempfile.TemporaryDirectory() as tmp:
        bare = pathlib.Path(tmp) / "poezdka-without-font.html"
        subprocess.run([sys.executable, ROOT / "web" / "build_page.py", "--wasm", wasm, "--out", bare],
                       check=True)
        size_bare = gz(bare.read_bytes())
    size_page = gz(page.read_bytes())
    first_visit = ("index.html", "poezdka.js", "poezdka.wasm", "PoezdkaSans.woff2")
    size_site = sum(gz((site / name).read_bytes()) for name in first_visit if (site / name).exists())
    print(f"weight: one-file page {size_page / 1024:.1f} KB gzipped (target <= 60 KB), "
          f"{page.stat().st_size / 1024:.1f} KB raw; without the font {size_bare / 1024:.1f} KB "
          f"gzipped (font {font.stat().st_size / 1024:.1f} KB WOFF2); site's first visit "
          f"{size_site / 1024:.1f} KB gzipped (page, script, module, font)")

    with tempfile.TemporaryDirectory(prefix="poezdka-bench-") as tmp:
        root = pathlib.Path(tmp) / "root"
        root.mkdir()
        shutil.copytree(site, root / "site")
        shutil.copy(HERE / "plain.html", root / "plain.html")
        shutil.copy(page, root / page.name)
        (root / "blank.html").write_text("<!DOCTYPE html>\n<title>blank</title>\n")
        httpd, url = serve(root, ISOLATED)
        try:
            pairs = {
                "one-file page from disk": ({"poezdka": page.as_uri(),
                                             "plain": (HERE / "plain.html").as_uri()}, "about:blank"),
                "one-file page over http": ({"poezdka": url + page.name, "plain": url + "plain.html"},
                                            url + "blank.html"),
                "site over http": ({"poezdka": url + "site/", "plain": url + "plain.html"},
                                   url + "blank.html"),
            }
            for rate, target in TARGETS.items():
                for row, (how, (pages, blank)) in enumerate(pairs.items()):
                    # A browser and profile of its own for each row, so that no row inherits what
                    # the rows before it left in the browser (processes, workers, storage).
                    driver = start_browser(str(pathlib.Path(tmp) / f"profile-{rate}-{row}"))
                    try:
                        times = paint_times(driver, pages, args.runs, rate, blank)
                    finally:
                        driver.quit()
                    ours, plain = (statistics.median(times[k]) for k in ("poezdka", "plain"))
                    ratio, low, high = paired_ratio(times["poezdka"], times["plain"])
                    print(f"paint, CPU {'at full speed' if rate == 1 else f'throttled {rate}x'}, {how}: "
                          f"ratio {ratio:.2f}, the median of {args.runs} runs (target <= {target}; "
                          f"95 % of resamples {low:.2f}-{high:.2f}); medians {ours:.1f} ms against "
                          f"{plain:.1f} ms, their ratio {ours / plain:.2f}")
                    for k in ("poezdka", "plain"):
                        print(f"  {k:8} " + " ".join(f"{t:.1f}" for t in times[k]))
        finally:
            httpd.shutdown()
            httpd.server_close()

    node = shutil.which("node") or "/usr/bin/node"
    press = subprocess.run([node, HERE / "press_bench.mjs", wasm], capture_output=True, text=True, check=True)
    print("press (target <= 3 µs for one press):")
    for line in press.stdout.strip().splitlines():
        print(f"  {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
