#!/usr/bin/env python3
"""Budgets of the web edition (a benchmark, not a test):
- weight: the one-file page gzipped, font included (target: at most 60 KB), and what the site's
  first visit transfers gzipped (its page, which holds the script and the module: all that the
  window waits for to be usable; then the font);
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
- usable: in the same loads, the time until the window is usable (the form no longer inert and a
  key typed into it decided by the core) against the plain page's paint, at 4x CPU at most 1.25
  times;
- a phone's network (1.6 Mbit/s down, 150 ms round trip, Chromium's emulation; the files gzipped
  as hosts serve them) at 4x CPU: the site's first visit (nothing cached, no service worker) and a
  repeat visit (answered by its service worker), each against the plain page on that network, the
  time to usable at most 1.3 and 1.1 times its paint;
- Firefox ESR (headless, through its WebDriver BiDi) and WebKitGTK (the browser test's own
  browser on a private X session): paint and usable as above, the one-file page from disk and
  over http and the site over http, at full speed only, as neither driver throttles the CPU or
  emulates a network; the paint target of full speed holds, usable is printed without one. Their
  drivers turn off no cache and no service worker, so their pages are served with no-store and
  without the worker's script. Firefox rounds its times to 1 ms from disk (20 µs over http,
  isolated); WebKit's from disk come in steps of 1 ms too;
- one press in the WebAssembly module under node (target: at most 3 µs).

    bench/web/web_bench.py [build/web] [--runs N] [--only TEXT]
                           [--engine chromium|firefox|webkit|all]     (after ./scripts/web)

A budget is missed when the 95 % interval of its ratio reaches beyond the target; the benchmark then
names it at the end and exits 1.
"""
import argparse
import contextlib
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
sys.path.insert(0, str(ROOT / "tests" / "web"))
sys.path.insert(0, str(ROOT / "tests" / "support"))
TARGETS = {1: 1.1, 4: 1.15}  # CPU throttling rate: the paint ratio not to exceed
# The time to usable at 4x CPU against the plain page's paint: the ratio not to exceed.
USABLE_TARGET = 1.25
# A phone's network as Chromium emulates it: 1.6 Mbit/s down, 750 kbit/s up, 150 ms round trip.
PHONE = {"offline": False, "latency": 150, "downloadThroughput": 1_600_000 / 8,
         "uploadThroughput": 750_000 / 8}
# The site on the phone's network at 4x CPU, the first visit (nothing cached, no service worker)
# and a repeat visit (answered by its service worker): its time to usable against the plain page's
# paint on the same network, the ratio not to exceed.
PHONE_TARGETS = {"first visit": 1.3, "repeat visit from the service worker": 1.1}
# What makes a served page cross-origin isolated, so that its paint times are not floored.
ISOLATED = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}
# The moment the window is usable, taken in the page from its start: the form no longer inert and
# a key typed into the first field decided by the core (Enter, which the core answers by moving the
# focus on to the second). Given to every document before its own scripts run.
USABLE = """
new MutationObserver((changes, observer) => {
  const form = document.getElementById('Form1');
  if (!form || form.inert) return;
  const key = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
  document.getElementById('Edit1').dispatchEvent(key);
  if (document.activeElement !== document.getElementById('Edit2')) return;
  window.benchUsable = performance.now();
  observer.disconnect();
}).observe(document, { subtree: true, attributes: true, attributeFilter: ['inert'] });
"""
# A page has done its work when it is loaded and, for ours, ready: usable, and its font in. What it
# still did after its paint would otherwise go on under the next load, whichever page that is.
SETTLED = ("return document.readyState === 'complete' && (!document.getElementById('Form1')"
           " || (window.benchUsable !== undefined && document.documentElement.dataset.ready === 'true'))")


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


def start_firefox(profile: str):
    """Firefox ESR headless at the Chromium rows' window size, USABLE given to every document and
    no cache of its own (the server's no-store keeps the HTTP loads out of any other)."""
    from firefox_bidi import FirefoxBiDi

    driver = FirefoxBiDi(profile, prefs={"browser.cache.disk.enable": False,
                                         "browser.cache.memory.enable": False})
    driver.add_preload_script(USABLE)
    return driver


def start_webkit(profile: str, x_session):
    """The browser test's WebKitGTK browser on the X session given, USABLE as its user script."""
    import browser_test

    driver = browser_test.WebKitDriver(profile, (), {**x_session.env,
                                                     "MESA_SHADER_CACHE_DISABLE": "true"},
                                       script=USABLE)
    driver.set_viewport(640, 360)
    return driver


def load_times(driver, pages: dict, runs: int, rate: int, blank: str = "about:blank",
               network: dict | None = None, worker: bool = False) -> dict:
    """The first contentful paint and the time to usable (None for the plain page) of each page
    (URL) in each of `runs` runs at the CPU rate, on the emulated network if one is given: {name:
    {"paint": [...], "usable": [...]}}. A run loads every page once, in the given order or (every
    other run) the reverse, each load from the blank page and left once the page has settled. No
    HTTP cache; with worker, the site's service worker is installed by a first visit and answers
    every load after it, without, none is ever registered (its script is blocked), so that no
    worker fills its cache under the next load. A blank page served isolated, as the pages are,
    starts each load from an isolated document (from about:blank the isolated plain page painted
    later, 55.6 against 51.7 ms at full speed); such loads must come out isolated."""
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": USABLE})
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": not worker})
    driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": [] if worker else ["*/sw.js"]})
    if network:
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", network)
    driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": rate})
    try:
        return timed_loads(driver, pages, runs, blank, worker)
    finally:
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})


def timed_loads(driver, pages: dict, runs: int, blank: str, worker: bool = False) -> dict:
    """load_times() in a browser already set up for it, through any engine's driver: USABLE given
    to every document, no HTTP cache, a service worker only with worker."""
    times = {name: {"paint": [], "usable": []} for name in pages}
    for url in pages.values():  # one warm-up each
        driver.get(url)
        settle(driver, url)
        if worker and driver.execute_script("return !!document.getElementById('Form1')"):
            for _ in range(2000):
                if driver.execute_script("return !!navigator.serviceWorker.controller"):
                    break
            else:
                raise SystemExit(f"web_bench: no service worker took {url}")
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
            settle(driver, url)
            if worker and name == "poezdka" and not driver.execute_script(
                    "return !!navigator.serviceWorker.controller"):
                raise SystemExit(f"web_bench: {url} was not answered by its service worker")
            times[name]["paint"].append(paint[0])
            times[name]["usable"].append(driver.execute_script("return window.benchUsable ?? null"))
    return times


# Polled through the driver, which has no wait of its own for a page's script to finish.
def settle(driver, url: str) -> None:
    for _ in range(4000):
        if driver.execute_script(SETTLED):
            return
    raise SystemExit(f"web_bench: {url} never got ready")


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
    parser.add_argument("--only", help="only the rows whose name holds this text, e.g. phone")
    parser.add_argument("--engine", choices=("chromium", "firefox", "webkit", "all"), default="all",
                        help="only this browser's rows")
    args = parser.parse_args()
    missed = []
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
    size_usable = gz((site / "index.html").read_bytes())
    size_site = size_usable + gz((site / "PoezdkaSans.woff2").read_bytes())
    print(f"weight: one-file page {size_page / 1024:.1f} KB gzipped (target <= 60 KB), "
          f"{page.stat().st_size / 1024:.1f} KB raw; without the font {size_bare / 1024:.1f} KB "
          f"gzipped (font {font.stat().st_size / 1024:.1f} KB WOFF2); site's first visit "
          f"{size_site / 1024:.1f} KB gzipped, {size_usable / 1024:.1f} KB of it before usable (the "
          "page with its script and module; then the font)")

    with tempfile.TemporaryDirectory(prefix="poezdka-bench-") as tmp:
        root = pathlib.Path(tmp) / "root"
        root.mkdir()
        shutil.copytree(site, root / "site")
        shutil.copy(HERE / "plain.html", root / "plain.html")
        shutil.copy(page, root / page.name)
        (root / "blank.html").write_text("<!DOCTYPE html>\n<title>blank</title>\n")
        # Firefox's and WebKit's drivers turn off neither the HTTP cache nor service workers: these
        # pages come with no-store and without the worker's script (the site goes on without it).
        others = pathlib.Path(tmp) / "others"
        shutil.copytree(root, others, ignore=lambda folder, names: ["sw.js"] if "sw.js" in names else [])
        httpd, url = serve(root, ISOLATED)
        phone_httpd, phone_url = serve(root, ISOLATED, compress=True)
        others_httpd, others_url = serve(others, {**ISOLATED, "Cache-Control": "no-store"})
        stack = contextlib.ExitStack()
        try:
            pairs = {
                "one-file page from disk": ({"poezdka": page.as_uri(),
                                             "plain": (HERE / "plain.html").as_uri()}, "about:blank"),
                "one-file page over http": ({"poezdka": url + page.name, "plain": url + "plain.html"},
                                            url + "blank.html"),
                "site over http": ({"poezdka": url + "site/", "plain": url + "plain.html"},
                                   url + "blank.html"),
            }
            rows = [("chromium", f"CPU {'at full speed' if rate == 1 else f'throttled {rate}x'}, {how}",
                     rate, pages, blank, {}, target, USABLE_TARGET if rate == 4 else None)
                    for rate, target in TARGETS.items() for how, (pages, blank) in pairs.items()]
            rows += [("chromium", f"CPU throttled 4x, phone's network, site, {visit}", 4,
                      {"poezdka": phone_url + "site/", "plain": phone_url + "plain.html"},
                      phone_url + "blank.html", {"network": PHONE, "worker": "repeat" in visit},
                      None, target) for visit, target in PHONE_TARGETS.items()]
            for engine, name in (("firefox", "Firefox ESR"), ("webkit", "WebKitGTK")):
                rows += [(engine, f"{name}, CPU at full speed, {how}", 1,
                          {k: v.replace(url, others_url) for k, v in pages.items()},
                          blank.replace(url, others_url), {}, TARGETS[1], None)
                         for how, (pages, blank) in pairs.items()]
            x_session = None
            for number, (engine, row, rate, pages, blank, how, paint_target,
                         usable_target) in enumerate(rows):
                if args.only and args.only not in row or args.engine not in (engine, "all"):
                    continue
                # A browser and profile of its own for each row, so that no row inherits what the
                # rows before it left in the browser (processes, workers, storage).
                profile = pathlib.Path(tmp) / f"profile-{number}"
                if engine == "chromium":
                    driver = start_browser(str(profile))
                elif engine == "firefox":
                    driver = start_firefox(str(profile))
                else:
                    if x_session is None:
                        from xsession import XSession
                        x_session = stack.enter_context(XSession(accessibility=False))
                    profile.mkdir()
                    driver = start_webkit(str(profile), x_session)
                try:
                    if engine == "chromium":
                        times = load_times(driver, pages, args.runs, rate, blank, **how)
                    else:
                        times = timed_loads(driver, pages, args.runs, blank)
                finally:
                    driver.quit()
                plain = times["plain"]["paint"]
                for what, target in (("paint", paint_target), ("usable", usable_target)):
                    ours = times["poezdka"][what]
                    ratio, low, high = paired_ratio(ours, plain)
                    goal = f"target <= {target}; " if target else ""
                    print(f"{what}, {row}: ratio {ratio:.2f}, the median of {args.runs} runs "
                          f"({goal}95 % of resamples {low:.2f}-{high:.2f}); medians "
                          f"{statistics.median(ours):.1f} ms against the plain page's paint "
                          f"{statistics.median(plain):.1f} ms, their ratio "
                          f"{statistics.median(ours) / statistics.median(plain):.2f}")
                    if target and high > target:
                        missed.append(f"{what}, {row}: {ratio:.2f} ({low:.2f}-{high:.2f}) > {target}")
                    print(f"  {'poezdka':8} " + " ".join(f"{t:.1f}" for t in ours))
                print(f"  {'plain':8} " + " ".join(f"{t:.1f}" for t in plain))
        finally:
            stack.close()
            for server in (httpd, phone_httpd, others_httpd):
                server.shutdown()
                server.server_close()

    node = shutil.which("node") or "/usr/bin/node"
    press = subprocess.run([node, HERE / "press_bench.mjs", wasm], capture_output=True, text=True, check=True)
    print("press (target <= 3 µs for one press):")
    for line in press.stdout.strip().splitlines():
        print(f"  {line}")
    for line in missed:
        print(f"missed (the 95 % interval reaches beyond the target): {line}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
