#!/usr/bin/env python3
"""The page in a real browser, driven with real key and mouse events of the engine's own driver:
Debian's Chromium, headless, by chromedriver (python3-selenium); Firefox ESR, headless, by its
built-in WebDriver BiDi (firefox_bidi.py); WebKitGTK, in a browser of the test's own
(webkit_browser.py), by WebKitWebDriver on a private X display. A row an engine's driver cannot
drive says why, and runs in the others.

    browser_test.py [--engine chromium|firefox|webkit] --page build/release/poezdka.html
                    [--site build/release/site] --trip-rows web_core_tables [--screenshots DIR]
                    [--rows all|axe|others] [--npm DIR] [unittest options, e.g. -k Road]

The trip rows come from the core's tests (web_core_tables --trip-rows); the site folder, served
on 127.0.0.1, is by default the one beside the page. Every wait has a
deadline; the browser and its throw-away profile are removed at the end, also on failure.
"""
import argparse
import base64
import functools
import html
import http.server
import json
import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import struct
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.webkitgtk.options import Options as WebKitOptions
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from firefox_bidi import FirefoxBiDi  # noqa: E402
from xsession import XSession  # noqa: E402
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "web"))
from build_page import MODULE  # noqa: E402  (the page's script files, in the order joined)

ARGS = None
# The engine of this run (--engine), and for WebKit the X session its browser shows on.
ENGINE = "chromium"
X_SESSION = None
WEBKIT_BROWSER = pathlib.Path(__file__).resolve().parent / "webkit_browser.py"
# Each engine's programs, and the Debian packages they come in.
ENGINES = {
    "chromium": {"chromium": "chromium", "chromedriver": "chromium-driver"},
    "firefox": {"firefox-esr": "firefox-esr"},
    "webkit": {"WebKitWebDriver": "webkit2gtk-driver"},
}
HEAD = "Поездка в город "
FUEL = "расход топлива составит  "
# The designed layout in client pixels: left, top, width, height (None: sized to the text).
LAYOUT = {
    "Label1": (48, 24, None, 13),
    "Label2": (288, 24, None, 13),
    "Label3": (16, 80, 115, 25),
    "Label4": (24, 136, 209, 41),
    "Label5": (296, 96, None, 13),
    "Edit1": (136, 16, 73, 21),
    "Edit2": (424, 16, 73, 21),
    "Edit3": (144, 80, 73, 21),
    "CheckBox1Frame": (376, 56, 97, 17),
    "Button1": (392, 144, 75, 25),
}

# The rows that inject axe-core, an npm package (tests/web/npm, installed by scripts/setup), are
# the only ones that need a download; --rows runs them apart from the others.
AXE_ROWS = "test_axe_core_finds_no_violation"


def axe_script() -> pathlib.Path:
    return pathlib.Path(ARGS.npm) / "node_modules" / "axe-core" / "axe.min.js"


def axe_missing() -> str:
    """Why axe-core is not installed, in one line (the cause scripts/setup left when its download
    failed), or "" where it is."""
    if axe_script().exists():
        return ""
    failure = pathlib.Path(ARGS.npm) / "node_modules" / ".install-failure"
    cause = failure.read_text(encoding="utf-8").strip() if failure.exists() else \
        f"npm ci --prefix {ARGS.npm} has not run (scripts/setup runs it)"
    return f"axe-core is not installed: {cause}"


def in_ci() -> bool:
    """Under continuous integration a row that should run must not be skipped for a download."""
    return os.environ.get("CI", "").lower() not in ("", "0", "false")


def require_axe(test: unittest.TestCase):
    missing = axe_missing()
    if missing and in_ci():
        test.fail(f"{missing} (CI is set: a row that should run may not be skipped)")
    if missing:
        test.skipTest(missing)


def browser_flags(profile: str) -> list:
    """What every start of Chromium here is given. Its sandbox cannot run as root, and as root
    the test runs in a throw-away machine or root anyway: there it goes without."""
    flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    return flags


def user_namespaces_refused() -> str:
    """Why this process cannot make a user namespace (what Chromium's sandbox starts with), or ""
    where it can."""
    # The kernel makes no user namespace for a process whose root is not a mount point.
    mounts = pathlib.Path("/proc/self/mountinfo")
    if mounts.exists() and not any(line.split()[4] == "/"
                                   for line in mounts.read_text().splitlines()):
        return "this process is in a chroot, where the kernel makes none whatever the sysctls say"
    limit = pathlib.Path("/proc/sys/user/max_user_namespaces")
    if limit.exists() and limit.read_text().strip() == "0":
        return "user.max_user_namespaces is 0"
    switch = pathlib.Path("/proc/sys/kernel/unprivileged_userns_clone")
    if switch.exists() and switch.read_text().strip() == "0":
        return "kernel.unprivileged_userns_clone is 0"
    try:
        tried = subprocess.run(["unshare", "--user", "true"], capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"unshare --user: {error}"
    return "" if tried.returncode == 0 else f"unshare --user: {tried.stderr.strip()}"


def browser_start_failure() -> str:
    """Starts Chromium once on an empty page as the test will; "" if it starts, else a line
    saying why not and what to do."""
    profile = tempfile.mkdtemp(prefix="poezdka-chromium-probe-")
    try:
        command = [shutil.which("chromium") or "/usr/bin/chromium", *browser_flags(profile),
                   "--dump-dom", "about:blank"]
        try:
            run = subprocess.run(command, capture_output=True, text=True, timeout=60)
        except subprocess.TimeoutExpired:
            return "Chromium did not show an empty page within 60 s"
        if run.returncode == 0:
            return ""
        output = run.stderr.strip().splitlines()
        if any("No usable sandbox" in line for line in output):
            refused = user_namespaces_refused()
            cause = f"no user namespaces here ({refused})" if refused else "no usable sandbox here"
            return (f"Chromium cannot start its sandbox: {cause}, as in a chroot or container "
                    "made without them. Allow unprivileged user namespaces (as root: sysctl "
                    "user.max_user_namespaces=10000, kernel.unprivileged_userns_clone=1 where it "
                    "exists; a container started with user namespaces allowed; in place of a "
                    "chroot, a root of its own: systemd-nspawn, or unshare --mount with "
                    "pivot_root), or run the tests as root in such a throw-away root, where the "
                    "test starts Chromium without its sandbox")
        last = output[-1] if output else "no output"
        return f"Chromium does not start (exit status {run.returncode}): {last}"
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def axe_violations(driver, rules=None):
    """axe-core's violations on the page as it is now, in whatever layout and with whatever
    dialog open: [rule, impact, [selectors of the elements]] each; of the rules named, or of
    all of them."""
    if not driver.execute_script("return !!window.axe"):
        # Run as the driver's script: the page's policy lets no script element in.
        driver.execute_script(axe_script().read_text(encoding="utf-8"))
    return driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "const only = arguments[0] ? { runOnly: { type: 'rule', values: arguments[0] } } : {};"
        "axe.run(document, { resultTypes: ['violations'], ...only }).then("
        "  (r) => done(r.violations.map((v) => [v.id, v.impact, v.nodes.map((n) => n.target.join(' '))])),"
        "  (e) => done([['axe failed', String(e), []]]));", rules)


# Every violation of the page's policy that the document sees, as an error on the console.
REPORT_VIOLATIONS = ("document.addEventListener('securitypolicyviolation', (e) => console.error("
                     "`policy violation: ${e.effectiveDirective} blocked ${e.blockedURI}`));")


def policy_violations(driver) -> list:
    """What the browser's console said of the policy since it was last asked: its own
    "Refused to ..." and Trusted Types errors, and the violations the pages saw."""
    said = driver.console() if ENGINE == "webkit" else \
        [entry["message"] for entry in driver.get_log("browser")]
    return [m for m in said if re.search(r"Content Security Policy|Trusted ?Type|policy violation", m)]


def save_screenshot(driver, path):
    """A PNG of the page as it is now: taken once two animation frames have gone by (WebKit's
    driver shows the frame last drawn, which may be of before the last keys or the load)."""
    driver.execute_async_script("const done = arguments[arguments.length - 1];"
                                "requestAnimationFrame(() => requestAnimationFrame(() => done()))")
    driver.save_screenshot(str(path))


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def webkit_browser_missing() -> str:
    """The Debian package webkit_browser.py needs that is not installed, or "" where none is."""
    try:
        import gi
    except ImportError:
        return "python3-gi"
    try:
        gi.require_version("Gtk", "3.0")
        gi.require_version("WebKit2", "4.1")
    except ValueError as error:
        return "gir1.2-gtk-3.0" if "Gtk" in str(error) else "gir1.2-webkit2-4.1"
    return ""


class WebKitDriver(webdriver.Remote):
    """webkit_browser.py, on website data of its own in a new folder of the profile, through a
    WebKitWebDriver of its own on the run's X display; quit() ends both. settings are its
    options for WebKit's settings (--minimum-font-size=16); script runs in every document before
    its own scripts."""

    def __init__(self, profile, settings, env, script=REPORT_VIOLATIONS):
        port = free_port()
        self.service = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        folder = pathlib.Path(tempfile.mkdtemp(prefix="webkit-", dir=profile))
        self.console_file, self.console_read = folder / "console.txt", 0
        (folder / "report.js").write_text(script, encoding="utf-8")
        options = WebKitOptions()
        options.binary_location = sys.executable
        for argument in (str(WEBKIT_BROWSER), "--automation", "--profile", str(folder),
                         "--console", str(self.console_file), "--script", str(folder / "report.js"),
                         *settings):
            options.add_argument(argument)
        url = f"http://127.0.0.1:{port}"
        deadline = time.monotonic() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    self.service.kill()
                    raise
                time.sleep(0.05)
        super().__init__(command_executor=url, options=options)

    def quit(self):
        try:
            super().quit()
        finally:
            self.service.terminate()
            self.service.wait()

    def console(self) -> list:
        """The lines the pages' consoles wrote since last asked."""
        if not self.console_file.exists():
            return []
        with open(self.console_file, "rb") as f:
            f.seek(self.console_read)
            text = f.read()
        # A line still being written is read next time.
        text = text[:text.rfind(b"\n") + 1]
        self.console_read += len(text)
        return [line for line in text.decode("utf-8", "replace").splitlines() if "CONSOLE" in line]

    def resize(self, width, height):
        """The window's size asked for, and the window's and the page's size once the window
        has taken it (the driver answers before it has: the page's size keeps changing for a
        while under load): [window width, height, page width, height]."""
        self.set_window_rect(width=width, height=height)
        sizes = lambda: [*(lambda r: [r["width"], r["height"]])(self.get_window_rect()),
                         *self.execute_script("return [innerWidth, innerHeight]")]
        # Settled: the size asked for, the same twice running; or a size it keeps for half a
        # second (a window that cannot be as small).
        seen, steady = sizes(), 0
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            time.sleep(0.1)
            now = sizes()
            steady = steady + 1 if now == seen else 0
            seen = now
            if steady >= (1 if now[:2] == [width, height] else 5):
                break
        return seen

    def set_viewport(self, width, height, scale=1):
        """The window sized so that the page gets width × height (the web view is all of it)."""
        sizes = self.resize(width, height)
        if sizes[2:] != [width, height]:
            raise AssertionError(f"a window of {sizes[:2]} shows a page of {sizes[2:]}, "
                                 f"not {width} × {height}")


def start_browser(profile: str, scale: int = 1, extra_flags=(), language="ru-RU", prefs=None,
                  env=None, settings=(), size=(640, 360), script=""):
    """The engine's browser on a throw-away profile, showing a page of the size given:
    extra_flags are Chromium's, prefs Firefox's preferences, env what WebKit's processes get
    besides the X session's, settings webkit_browser.py's options for WebKit's settings; script
    runs in every document before its own scripts, after the violations' report."""
    script = f"{REPORT_VIOLATIONS}\n{script}"
    if ENGINE == "firefox":
        driver = FirefoxBiDi(profile, prefs={"intl.accept_languages": language, **(prefs or {})})
        driver.add_preload_script(script)
        driver.set_viewport(*size, scale)
        return driver
    if ENGINE == "webkit":
        locale = language.replace("-", "_") + ".UTF-8"
        driver = WebKitDriver(profile, settings, {
            **X_SESSION.env, "LANG": locale, "LC_ALL": locale, "LANGUAGE": language.replace("-", "_"),
            "GDK_SCALE": str(scale), "MESA_SHADER_CACHE_DISABLE": "true", **(env or {})},
            script=script)
        driver.set_script_timeout(30)
        driver.set_page_load_timeout(30)
        driver.set_viewport(*size)
        return driver
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    flags = [*browser_flags(profile), f"--window-size={size[0]},{size[1]}",
             f"--force-device-scale-factor={scale}", *extra_flags]
    for flag in flags:
        options.add_argument(flag)
    options.add_experimental_option("prefs", {"intl.accept_languages": language})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})
    driver.set_script_timeout(30)
    driver.set_page_load_timeout(30)
    return driver


def set_viewport(driver, width, height, scale=1, mobile=False):
    """The page's viewport width × height at the device scale given (a phone's with mobile)."""
    if ENGINE == "chromium":
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
    else:
        driver.set_viewport(width, height, scale)


def clear_viewport(driver):
    """Back to the viewport the browser was started with."""
    if ENGINE == "chromium":
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    else:
        driver.set_viewport(640, 360)


ONLY_CHROMIUM_COMMITS = ("only Chromium's driver commits text as an input method does "
                         "(Input.insertText)")


def only_in(*engines, why):
    """The test runs in the engines named; elsewhere it is skipped with the reason, one line."""
    def wrap(test):
        @functools.wraps(test)
        def run(self, *args, **kwargs):
            if ENGINE not in engines:
                self.skipTest(why)
            return test(self, *args, **kwargs)
        return run
    return wrap


class Browser(unittest.TestCase):
    """A browser of its own for the tests of a class, on a throw-away profile, with the page's
    address and the few reads and keys every class of tests uses."""
    driver: webdriver.Chrome
    profile: str

    @classmethod
    def setUpClass(cls):
        cls.profile = tempfile.mkdtemp(prefix=f"poezdka-{ENGINE}-")
        cls.driver = start_browser(cls.profile)
        cls.url = pathlib.Path(ARGS.page).resolve().as_uri()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def setUp(self):
        # No row sees the page's policy refuse anything but where it means to.
        policy_violations(self.driver)
        self.addCleanup(lambda: self.assertEqual(policy_violations(self.driver), []))

    def assert_reported(self, text):
        """The console says the text of the policy, since last asked or within 5 s (the
        violation's event is queued as a task)."""
        said = []
        deadline = time.monotonic() + 5
        while not any(text in m for m in said) and time.monotonic() < deadline:
            said += policy_violations(self.driver)
            time.sleep(0.05)
        self.assertTrue(any(text in m for m in said), said)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def el(self, id_):
        return self.driver.find_element(By.ID, id_)

    def focused(self):
        return self.js("return document.activeElement.id")

    def value(self, id_):
        return self.js("return document.getElementById(arguments[0]).value", id_)

    def text(self, id_):
        return self.js("return document.getElementById(arguments[0]).textContent", id_)

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def chord(self, modifier, *keys):
        """The keys with the modifier held down."""
        ActionChains(self.driver).key_down(modifier).send_keys(*keys).key_up(modifier).perform()

    def selection(self, id_):
        return self.js("const e = document.getElementById(arguments[0]);"
                       "return [e.selectionStart, e.selectionEnd, e.value.length]", id_)

    def dialog_open(self, id_):
        return self.js("return document.getElementById(arguments[0]).open", id_)

    def wait_for(self, condition, what, timeout=10):
        try:
            WebDriverWait(self.driver, timeout).until(lambda _: condition())
        except Exception:
            self.fail(f"not within {timeout} s: {what}")


class Page(Browser):
    language = "ru-RU"

    # --- the browser's settings -------------------------------------------------------------
    @classmethod
    def set_language(cls, language: str):
        """Changes the browser's languages as its settings page does (a languagechange event
        reaches every open page)."""
        d = cls.driver
        if cls.language == language:
            return
        if ENGINE != "chromium":
            # Their languages are read at start: the browser starts again in the new one.
            cls.driver.quit()
            cls.driver = start_browser(cls.profile, language=language)
            cls.language = language
            return
        page = d.current_window_handle
        d.switch_to.new_window("tab")
        try:
            d.get("chrome://settings/languages")
            WebDriverWait(d, 10).until(
                lambda _: d.execute_script("return !!(window.chrome && chrome.settingsPrivate)"))
            d.execute_async_script(
                "const done = arguments[1];"
                "chrome.settingsPrivate.setPref('intl.selected_languages', arguments[0], '', () =>"
                "  chrome.settingsPrivate.setPref('intl.accept_languages', arguments[0], '', done));",
                language)
        finally:
            d.close()
            d.switch_to.window(page)
        cls.language = language

    # --- helpers ------------------------------------------------------------------------------
    def open(self, language="ru-RU"):
        self.set_language(language)
        d = self.driver
        d.get(self.url)
        WebDriverWait(d, 10).until(
            lambda _: d.execute_script("return document.documentElement.dataset.ready === 'true'"))
        WebDriverWait(d, 10).until(lambda _: d.execute_script("return navigator.language") == language)

    def fill(self, distance, price, consumption, ticked=True):
        """Types the three texts into the fields (each entered with Tab, so its old text is
        selected and replaced) and sets the check box with Space."""
        self.el("Edit1").click()
        self.js("document.getElementById('Edit1').select()")
        for k, text in enumerate((distance, price, consumption)):
            if text:
                self.keys(text)
            else:
                self.keys(Keys.DELETE)
            self.keys(Keys.TAB)
        if self.js("return document.getElementById('CheckBox1').checked") != ticked:
            self.keys(Keys.SPACE)
        self.assertEqual(self.focused(), "CheckBox1")
        self.keys(Keys.TAB)
        self.assertEqual(self.focused(), "Button1")

    def ax_tree(self):
        return self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]

    def ax_nodes(self, role):
        out = []
        for n in self.ax_tree():
            if n.get("role", {}).get("value") == role and not n.get("ignored"):
                out.append(n)
        return out

    @staticmethod
    def ax_name(node):
        return node.get("name", {}).get("value")

    @staticmethod
    def ax_property(node, name):
        for p in node.get("properties", []):
            if p["name"] == name:
                return p["value"].get("value")
        return None

    # --- the road of one request ---------------------------------------------------------------
    def road(self, language, separator):
        self.open(language)
        self.assertEqual(self.driver.title, "Поездка в город")
        self.assertEqual(self.focused(), "Edit1")
        self.assertEqual(self.text("Label4"), "")
        self.assertEqual(self.text("Label5"), "Расход топлива в литрах составит:")
        start_width = self.el("Label5").size["width"]
        self.keys("120", Keys.ENTER)
        self.assertEqual(self.focused(), "Edit2")
        self.keys("45.5")
        self.assertEqual(self.value("Edit2"), f"45{separator}5")
        self.keys(Keys.ENTER)
        self.assertEqual(self.focused(), "Edit3")
        self.keys("8", Keys.ENTER)
        self.assertEqual(self.focused(), "Button1")
        self.assertEqual(self.text("Label4"), "", "the Enter that reaches the button pressed it")
        self.keys(Keys.ENTER)
        self.assertEqual(self.text("Label4"), f"{HEAD} и обратно обойдется в 873{separator}6 руб.")
        self.assertEqual(self.text("Label5"), f"{FUEL}19{separator}2 л.")
        self.assertEqual([self.value(f"Edit{k}") for k in (1, 2, 3)], ["120", f"45{separator}5", "8"])
        # Label5 is as wide as its new text; Label4 wraps inside its box.
        width = self.js("const e = document.getElementById('Label5');"
                        "const r = document.createRange(); r.selectNodeContents(e);"
                        "return [e.getBoundingClientRect().width, r.getBoundingClientRect().width]")
        self.assertAlmostEqual(width[0], width[1], delta=0.01)
        self.assertLess(width[0], start_width)
        box = self.js("const e = document.getElementById('Label4');"
                      "const r = document.createRange(); r.selectNodeContents(e);"
                      "return [e.offsetWidth, e.offsetHeight, r.getBoundingClientRect().height]")
        self.assertEqual(box[:2], [209, 41])
        self.assertTrue(13 < box[2] <= 26, f"the cost sentence takes two lines in its box: {box[2]}")

    def test_road_ru(self):
        self.road("ru-RU", ",")

    def test_road_en(self):
        self.road("en-US", ".")

    @only_in("chromium", why="only Chromium's settings page changes the languages of a running browser")
    def test_separator_read_again_on_languagechange(self):
        self.open("ru-RU")
        self.keys("120", Keys.ENTER, "45.5", Keys.ENTER)
        self.assertEqual(self.value("Edit2"), "45,5")
        self.set_language("en-US")
        self.wait_for(lambda: self.js("return navigator.language") == "en-US", "languagechange")
        self.assertEqual(self.focused(), "Edit3")
        # The new separator for the next keystroke and the next press; typed texts stay.
        self.keys("8,5")
        self.assertEqual(self.value("Edit3"), "8.5")
        self.assertEqual(self.value("Edit2"), "45,5")
        self.keys(Keys.ENTER, Keys.ENTER)
        self.assertTrue(self.dialog_open("Notice"), "«45,5» is no number under en-US")
        self.keys(Keys.ENTER)
        self.assertEqual(self.focused(), "Edit3")
        self.el("Edit2").click()
        self.js("document.getElementById('Edit2').select()")
        self.keys("45.5", Keys.TAB, Keys.TAB, Keys.TAB, Keys.ENTER)
        self.assertEqual(self.text("Label4"), f"{HEAD} и обратно обойдется в 928.2 руб.")
        self.set_language("ru-RU")
        self.wait_for(lambda: self.js("return navigator.language") == "ru-RU", "languagechange back")
        self.keys(Keys.ENTER)
        self.assertTrue(self.dialog_open("Notice"), "«45.5» is no number under ru-RU")
        self.keys(Keys.ESCAPE)

    # --- the trip rows of the core's tests -----------------------------------------------------
    def test_trip_rows_of_the_core_tests(self):
        rows = subprocess.run([ARGS.trip_rows, "--trip-rows"], capture_output=True, text=True,
                              check=True).stdout.splitlines()
        self.assertGreater(len(rows), 10)
        # The rows are written with ","; under en-US every "," stands for ".".
        for language, separator in (("ru-RU", ","), ("en-US", ".")):
            self.open(language)
            for line in rows:
                distance, price, consumption, ticked, cost, fuel = line.replace(",", separator).split("\t")
                with self.subTest(language=language, row=line):
                    self.fill(distance, price, consumption, ticked == "1")
                    self.assertEqual([self.value(f"Edit{k}") for k in (1, 2, 3)],
                                     [distance, price, consumption])
                    self.keys(Keys.ENTER)
                    self.assertFalse(self.dialog_open("Notice"))
                    self.assertEqual(self.text("Label4"), cost)
                    self.assertEqual(self.text("Label5"), fuel)

    # --- the notice, the focus choice, the overflow report -----------------------------------------
    def test_notice_and_focus_choice(self):
        self.open("ru-RU")
        cases = [
            ("", "45", "8", "Edit1", Keys.ENTER),
            ("12", "", "", "Edit2", Keys.ESCAPE),
            ("12а", "45", "8", "Edit3", None),  # closed by a click on OK
            ("   ", "", "8", "Edit2", Keys.ENTER),
            ("abc", "1E400", "8", "Edit3", Keys.ENTER),  # the price is never read
        ]
        for distance, price, consumption, focus, close in cases:
            with self.subTest(texts=(distance, price, consumption)):
                self.fill(distance, price, consumption)
                self.keys(Keys.ENTER)
                self.assertTrue(self.dialog_open("Notice"))
                self.assertEqual(self.text("NoticeTitle"), "Поездка в город")
                self.assertEqual(self.text("NoticeText"), "Ошибка")
                self.assertEqual(self.js("return document.activeElement.textContent"), "OK")
                # The window takes no input while the notice is open.
                before = [self.value(f"Edit{k}") for k in (1, 2, 3)]
                self.keys("5", Keys.TAB, "5")
                self.assertTrue(self.dialog_open("Notice"))
                self.assertEqual(self.js("return document.activeElement.textContent"), "OK")
                self.assertEqual([self.value(f"Edit{k}") for k in (1, 2, 3)], before)
                if close is None:
                    self.driver.find_element(By.CSS_SELECTOR, "#Notice .ok").click()
                else:
                    self.keys(close)
                self.wait_for(lambda: not self.dialog_open("Notice"), "the notice closes")
                self.assertEqual(self.focused(), focus)
                start, end, length = self.selection(focus)
                self.assertEqual((start, end), (0, length), "the field entered selects its text")
                self.assertEqual(self.text("Label4"), "")
                self.assertEqual(self.text("Label5"), "Расход топлива в литрах составит:")

    def test_overflow_report_then_a_good_press(self):
        self.open("ru-RU")
        self.fill("120", "45,5", "8")
        self.keys(Keys.ENTER)
        good = (self.text("Label4"), self.text("Label5"))
        for distance, price, consumption, ticked in [("1E400", "", "", True),
                                                     ("1E300", "1", "1E10", True)]:
            with self.subTest(texts=(distance, price, consumption)):
                self.fill(distance, price, consumption, ticked)
                self.keys(Keys.ENTER)
                self.assertTrue(self.dialog_open("ErrorReport"))
                self.assertEqual(self.text("ErrorReportTitle"), "Поездка в город")
                self.assertEqual(self.text("ErrorReportText"), "Floating point overflow.")
                # Read with English rules, in a page that is Russian.
                self.assertEqual(self.js("return [document.documentElement.lang,"
                                         "        ErrorReportText.closest('[lang]').lang]"), ["ru", "en"])
                self.keys(Keys.ENTER)
                self.wait_for(lambda: not self.dialog_open("ErrorReport"), "the report closes")
                self.assertEqual(self.focused(), "Button1", "the focus stays where it was")
                self.assertEqual((self.text("Label4"), self.text("Label5")), good)
        self.fill("1000", "52,35", "9,5")
        self.keys(Keys.ENTER)
        self.assertEqual(self.text("Label4"), f"{HEAD} и обратно обойдется в 9947 руб.")
        self.assertEqual(self.text("Label5"), f"{FUEL}190 л.")

    # --- keys: Tab order, the button, the separator filter, a long paste ---------------------------
    def test_tab_order_and_arrows(self):
        self.open("ru-RU")
        order = ["Edit1", "Edit2", "Edit3", "CheckBox1", "Button1"]
        for k in range(1, 11):
            self.keys(Keys.TAB)
            self.assertEqual(self.focused(), order[k % 5])
        for k in range(1, 6):
            self.chord(Keys.SHIFT, Keys.TAB)
            self.assertEqual(self.focused(), order[-k % 5])
        # Arrows on the check box and the button walk the same order.
        self.js("document.getElementById('Button1').focus()")
        self.keys(Keys.DOWN)
        self.assertEqual(self.focused(), "Edit1")
        self.js("document.getElementById('CheckBox1').focus()")
        self.keys(Keys.UP)
        self.assertEqual(self.focused(), "Edit3")
        # Tab into a field with text selects all of it; a left click puts the caret.
        self.keys("12,5", Keys.TAB)
        self.chord(Keys.SHIFT, Keys.TAB)
        self.assertEqual(self.selection("Edit3"), [0, 4, 4])
        self.el("Edit1").click()
        self.js("document.getElementById('Edit3').blur()")
        self.keys("77")
        ActionChains(self.driver).move_to_element_with_offset(self.el("Edit1"), 20, 0).click().perform()
        start, end, _ = self.selection("Edit1")
        self.assertEqual(start, end, "a left click selects nothing")

    def enter_down(self, release=False):
        """Enter pressed down (again: an automatic repeat), or let go."""
        if ENGINE == "chromium":
            enter = {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13,
                     "nativeVirtualKeyCode": 13, "text": "\r", "unmodifiedText": "\r"}
            repeat = getattr(self, "enter_held", False)
            self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": "keyUp" if release else "keyDown", "autoRepeat": repeat, **enter})
        elif release:
            ActionChains(self.driver).key_up(Keys.ENTER).perform()
        else:
            ActionChains(self.driver).key_down(Keys.ENTER).perform()
        self.enter_held = not release

    @only_in("chromium", "firefox", why="WebKitWebDriver lets go of a key before pressing it again: "
             "no automatic repeat")
    def test_enter_held_down_and_right_click(self):
        self.open("ru-RU")
        self.keys("120", Keys.TAB, "45,5", Keys.TAB, "8")
        self.el("Edit1").click()
        # Enter held: each automatic repeat moves one step; on the button each one presses it.
        # (A key pressed again before it is let go is a repeat in the WebDriver drivers.)
        steps = ["Edit2", "Edit3", "Button1"]
        for expected in steps:
            self.enter_down()
            self.assertEqual(self.focused(), expected)
        self.assertEqual(self.text("Label4"), "")
        self.enter_down()
        self.assertEqual(self.text("Label4"), f"{HEAD} и обратно обойдется в 873,6 руб.")
        self.js("document.getElementById('Label4').textContent = ''")
        self.enter_down()
        self.assertEqual(self.text("Label4"), f"{HEAD} и обратно обойдется в 873,6 руб.")
        self.enter_down(release=True)
        # A right-button click enters the field with its whole text selected.
        ActionChains(self.driver).context_click(self.el("Edit2")).perform()
        self.assertEqual(self.focused(), "Edit2")
        self.assertEqual(self.selection("Edit2"), [0, 4, 4])
        self.keys(Keys.ESCAPE)

    def test_button_enter_space_and_modifiers(self):
        self.open("ru-RU")
        self.fill("120", "45,5", "8", False)
        self.chord(Keys.SHIFT, Keys.ENTER)
        self.assertEqual(self.text("Label4"), "", "Shift+Enter presses nothing")
        ActionChains(self.driver).key_down(Keys.SPACE).perform()
        self.assertEqual(self.text("Label4"), "", "Space presses on release")
        ActionChains(self.driver).key_up(Keys.SPACE).perform()
        self.assertEqual(self.text("Label4"), f"{HEAD}обойдется в 436,8 руб.")
        self.js("document.getElementById('Label4').textContent = ''")
        self.el("Button1").click()
        self.assertEqual(self.text("Label4"), f"{HEAD}обойдется в 436,8 руб.")

    def test_separator_typed_once_per_field(self):
        self.open("ru-RU")
        self.keys("12.5.", ",", "3")
        self.assertEqual(self.value("Edit1"), "12,53")
        self.keys(Keys.BACKSPACE, Keys.BACKSPACE, Keys.BACKSPACE, ".")
        self.assertEqual(self.value("Edit1"), "12,")
        # Text from the input method's commit goes through the decision one character at a time.
        if ENGINE != "chromium":
            self.skipTest(ONLY_CHROMIUM_COMMITS)
        self.driver.execute_cdp_cmd("Input.imeSetComposition",
                                    {"text": "4.5", "selectionStart": 3, "selectionEnd": 3})
        self.driver.execute_cdp_cmd("Input.insertText", {"text": "4.5"})
        self.assertEqual(self.value("Edit1"), "12,45")
        # The commit, put right, is typing after the Backspace run: one step with it.
        self.chord(Keys.CONTROL, "z")
        self.assertEqual([self.value("Edit1"), self.selection("Edit1")], ["12,53", [5, 5, 5]])
        self.chord(Keys.CONTROL, "y")
        self.assertEqual([self.value("Edit1"), self.selection("Edit1")], ["12,45", [5, 5, 5]])
        # Typed over a selection, a text is decided with the selection gone: the separator in
        # the selection goes with it, whether an input method commits it or inserts it at once.
        for composed in (True, False):
            with self.subTest(composed=composed):
                self.chord(Keys.CONTROL, "a")
                self.keys(Keys.BACKSPACE, "1,5")
                self.chord(Keys.CONTROL, "a")
                if composed:
                    self.driver.execute_cdp_cmd("Input.imeSetComposition",
                                                {"text": "2,5", "selectionStart": 3,
                                                 "selectionEnd": 3})
                self.driver.execute_cdp_cmd("Input.insertText", {"text": "2,5"})
                self.assertEqual(self.value("Edit1"), "2,5")
        # A control character in the text goes as the field drops it, key by key: it moves the
        # focus (Enter) and inserts nothing, so the "." still meets the separator it would
        # replace and is refused; the text typed stays the first field's.
        self.chord(Keys.CONTROL, "a")
        self.driver.execute_cdp_cmd("Input.insertText", {"text": "\r."})
        self.assertEqual([self.value("Edit1"), self.focused()], ["2,5", "Edit2"])

    @only_in("chromium", "firefox", why="in WebKit a 1 MiB text copied and pasted with the keys "
             "arrives cut to 524288 characters")
    def test_long_paste_is_answered(self):
        self.open("ru-RU")
        megabyte = "0" * (1 << 20) + "120,5"
        if ENGINE == "chromium":
            self.driver.execute_cdp_cmd("Browser.grantPermissions", {
                "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
            self.driver.execute_async_script(
                "navigator.clipboard.writeText(arguments[0]).then(arguments[1], arguments[1])",
                megabyte)
        else:
            # Copied with the keys from a text area of the test's own, which then goes.
            self.js("const t = document.createElement('textarea'); t.id = 'Copied';"
                    "t.value = arguments[0]; document.body.append(t); t.focus(); t.select()",
                    megabyte)
            self.chord(Keys.CONTROL, "c")
            self.js("document.getElementById('Copied').remove();"
                    "document.getElementById('Edit1').focus()")
        self.chord(Keys.CONTROL, "v")
        self.wait_for(lambda: self.js("return document.getElementById('Edit1').value.length")
                      == len(megabyte), "the paste arrives")
        started = time.monotonic()
        self.keys(".")  # the field holds the separator already: refused
        self.assertEqual(self.js("return document.getElementById('Edit1').value.length"), len(megabyte))
        self.keys(Keys.ENTER, "45,5", Keys.ENTER, "8", Keys.ENTER, Keys.ENTER)
        self.wait_for(lambda: self.text("Label4") != "", "the press answers")
        self.assertLess(time.monotonic() - started, 10)
        self.assertEqual(self.text("Label4"), f"{HEAD} и обратно обойдется в 877,2 руб.")

    # --- typing as a field does it: scrolling, undo, a long text in one go -----------------------
    def field_scroll(self, id_):
        """How far the field is scrolled, and how far it can be, once the browser has drawn the
        typed text (Firefox scrolls to the caret of a typed character as it draws)."""
        return self.driver.execute_async_script(
            "const e = document.getElementById(arguments[0]), done = arguments[1];"
            "requestAnimationFrame(() => requestAnimationFrame(() =>"
            "  done([e.scrollLeft, e.scrollWidth - e.clientWidth])))", id_)

    def test_typed_text_scrolls_the_field(self):
        self.open("ru-RU")
        for typed, expected in (("1234567890123456789012345", "1234567890123456789012345"),
                                ("1234567890123456789012.5", "1234567890123456789012,5")):
            with self.subTest(typed=typed):
                self.js("document.getElementById('Edit1').select()")
                self.keys(typed)
                self.assertEqual(self.value("Edit1"), expected)
                left, most = self.field_scroll("Edit1")
                self.assertGreater(most, 20, "the text is longer than the field")
                # In view up to the field's inner padding, as in a plain input.
                self.assertGreaterEqual(left, most - 2, "the caret and the newest digits are in view")
                self.assertEqual(self.selection("Edit1"), [len(expected)] * 3)

    def test_ctrl_z_undoes_typed_text(self):
        self.open("ru-RU")
        self.keys("120", Keys.ENTER, "45.5")
        self.assertEqual(self.value("Edit2"), "45,5")
        self.chord(Keys.CONTROL, "z")
        self.assertEqual(self.value("Edit2"), "")
        # Each field has a history of its own: nothing more to undo here, the first field kept.
        self.chord(Keys.CONTROL, "z")
        self.assertEqual([self.value("Edit1"), self.value("Edit2")], ["120", ""])
        self.chord(Keys.CONTROL, "y")
        self.assertEqual(self.value("Edit2"), "45,5")
        # The typed separator is one more character for the decision: a second one is refused.
        self.keys(".")
        self.assertEqual(self.value("Edit2"), "45,5")
        self.assertEqual(self.value("Edit1"), "120")

    # The actions of the undo rows: a text is typed as it stands.
    UNDO_KEYS = {
        "^Z": lambda t: t.chord(Keys.CONTROL, "z"),
        "^Y": lambda t: t.chord(Keys.CONTROL, "y"),
        "^+Z": lambda t: ActionChains(t.driver).key_down(Keys.CONTROL).key_down(Keys.SHIFT)
        .send_keys("z").key_up(Keys.SHIFT).key_up(Keys.CONTROL).perform(),
        "^A": lambda t: t.chord(Keys.CONTROL, "a"),
        "^X": lambda t: t.chord(Keys.CONTROL, "x"),
        "^V": lambda t: t.chord(Keys.CONTROL, "v"),
        "BS": lambda t: t.keys(Keys.BACKSPACE),
        "DEL": lambda t: t.keys(Keys.DELETE),
        "LEFT": lambda t: t.keys(Keys.LEFT),
        # The browser's own undo command, as the context menu gives it. Its Redo may never come:
        # once the page has taken an undo, the browser has nothing of its own to redo.
        "undo()": lambda t: t.js("document.execCommand('undo')"),
    }
    # Each row: the actions in Edit1, from an empty field, each with the field's text and
    # selection after it, "text|start,end".
    UNDO_ROWS = (
        ("a separator the page inserts joins the typing", [
            ("45.5", "45,5|4,4"), ("^Z", "|0,0"), ("^Y", "45,5|4,4"), (".", "45,5|4,4"),
            ("^Z", "|0,0"), ("^+Z", "45,5|4,4"), ("undo()", "|0,0"), ("^Y", "45,5|4,4")]),
        ("a Backspace run after typing is a step, typing carries it on", [
            ("123", "123|3,3"), ("BS", "12|2,2"), ("BS", "1|1,1"), ("4", "14|2,2"),
            ("undo()", "123|3,3"), ("^Z", "|0,0"), ("^Y", "123|3,3"), ("^Y", "14|2,2")]),
        ("a moved caret begins a step, a Delete run is one; undone to empty, redone", [
            ("12", "12|2,2"), ("LEFT", "12|1,1"), ("LEFT", "12|0,0"), ("3", "312|1,1"),
            ("DEL", "32|1,1"), ("DEL", "3|1,1"), ("^Z", "312|1,1"), ("^Z", "12|0,0"),
            ("^Z", "|0,0"), ("^Z", "|0,0"), ("^Y", "12|2,2"), ("^Y", "312|1,1"),
            ("^Y", "3|1,1"), ("^Y", "3|1,1")]),
        ("typing drops what could be redone", [
            ("12", "12|2,2"), ("^Z", "|0,0"), ("3", "3|1,1"), ("^Y", "3|1,1"), ("^Z", "|0,0"),
            ("^Y", "3|1,1")]),
        ("typing over a selection brings the selection back", [
            ("120", "120|3,3"), ("^A", "120|0,3"), ("4.", "4,|2,2"), ("^Z", "120|0,3"),
            ("^Y", "4,|2,2"), ("undo()", "120|0,3"), ("^+Z", "4,|2,2")]),
        ("a cut and a paste are steps of their own", [
            ("12,5", "12,5|4,4"), ("^A", "12,5|0,4"), ("^X", "|0,0"), ("7", "7|1,1"),
            ("^V", "712,5|5,5"), (".", "712,5|5,5"), ("8", "712,58|6,6"), ("^Z", "712,5|5,5"),
            ("^Z", "7|1,1"), ("^Z", "|0,0"), ("^Z", "12,5|0,4"), ("^Z", "|0,0"),
            ("^Y", "12,5|4,4"), ("^Y", "|0,0"), ("^Y", "7|1,1"), ("^Y", "712,5|5,5")]),
    )

    def test_undo_steps_merge_as_in_a_plain_field(self):
        """Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z step through the field's history, each step as a plain
        field merges it; each undo and redo that changes the text fires one input event of its
        type, as the browser's own do, and nothing else does."""
        for name, actions in self.UNDO_ROWS:
            with self.subTest(name):
                self.open("ru-RU")
                self.js("window.heard = []; document.getElementById('Edit1').addEventListener("
                        "'input', (e) => heard.push(e.inputType))")
                got = []
                was = ""
                for action, expected in actions:
                    self.UNDO_KEYS.get(action, lambda t: t.keys(action))(self)
                    start, end, _ = self.selection("Edit1")
                    text = f"{self.value('Edit1')}|{start},{end}"
                    heard = self.js("return heard.splice(0)")
                    history = [h for h in heard if h.startswith("history")]
                    if action in ("^Z", "^Y", "^+Z", "undo()"):
                        redo = action in ("^Y", "^+Z")
                        changed = expected.split("|")[0] != was
                        want = ["historyRedo" if redo else "historyUndo"] if changed else []
                        text += "" if heard == want else f" heard {heard}"
                    elif history:
                        text += f" heard {history}"
                    got.append((action, text))
                    was = text.split("|")[0]
                self.assertEqual(got, actions)
                if ENGINE == "chromium":
                    # What a screen reader reads: the field's value in the accessibility tree.
                    values = [n.get("value", {}).get("value", "") for n in self.ax_nodes("textbox")]
                    self.assertEqual(values[0], self.value("Edit1"))

    @only_in("chromium", why=ONLY_CHROMIUM_COMMITS)
    def test_long_text_in_one_go(self):
        """An input method's commit and an insertText of 32 KiB and 100 KiB: one decision each,
        the separator typed once, the caret at the end and in view."""
        self.open("ru-RU")
        for size in (32 << 10, 100 << 10):
            for composed in (False, True):
                with self.subTest(size=size, composed=composed):
                    text = ("7.7," * (size // 4))[:size]
                    self.js("const e = document.getElementById('Edit1'); e.focus(); e.select()")
                    self.keys("12")
                    started = time.monotonic()
                    if composed:
                        # A short composition that the whole text commits (the browser's own
                        # drawing of a long composition takes seconds, script or not).
                        self.driver.execute_cdp_cmd("Input.imeSetComposition", {
                            "text": "7", "selectionStart": 1, "selectionEnd": 1})
                    self.driver.execute_cdp_cmd("Input.insertText", {"text": text})
                    elapsed = time.monotonic() - started
                    sevens = text.count("7")
                    self.assertEqual(self.js("const v = document.getElementById('Edit1').value;"
                                             "return [v.length, v.indexOf(','), v.lastIndexOf(',')]"),
                                     [2 + sevens + 1, 3, 3])
                    self.assertEqual(self.selection("Edit1")[:2], [3 + sevens] * 2)
                    left, most = self.field_scroll("Edit1")
                    self.assertGreaterEqual(left, most - 2)
                    # A deadline, not a speed target: the text one character at a time over the
                    # whole field took minutes for 100 KiB.
                    self.assertLess(elapsed, 10, f"{size} characters took {elapsed:.1f} s")

    # --- the notice and the report: a second one, a click on the text ------------------------------
    def test_second_message_right_after_the_first_stays_open(self):
        self.open("ru-RU")
        for texts, dialog, focus in ((("", "45", "8"), "Notice", "Edit1"),
                                     (("1E400", "", ""), "ErrorReport", "Button1")):
            self.fill(*texts)
            # In one task: OK closes the message and Button1 is pressed again before the
            # closing's close event has arrived. (Key events sent from here arrive in tasks of
            # their own, with the close event between them.)
            for round_ in range(3):
                with self.subTest(dialog=dialog, round=round_):
                    self.js("document.getElementById('Button1').focus()")
                    self.keys(Keys.ENTER)
                    self.assertTrue(self.dialog_open(dialog))
                    self.js("document.querySelector(arguments[0]).click();"
                            "document.getElementById('Button1').click()", f"#{dialog} .ok")
                    time.sleep(0.2)
                    self.assertTrue(self.dialog_open(dialog), "the second message")
                    self.assertEqual(self.js("return document.activeElement.textContent"), "OK")
                    self.keys(Keys.ENTER)
                    self.wait_for(lambda: not self.dialog_open(dialog), "the message closes")
                    self.assertEqual(self.focused(), focus)

    def test_click_on_the_message_keeps_the_focus_on_ok(self):
        self.open("ru-RU")
        for texts, dialog, focus in ((("", "45", "8"), "Notice", "Edit1"),
                                     (("1E400", "", ""), "ErrorReport", "Button1")):
            for target in (f"#{dialog} .text", f"#{dialog} .caption"):
                with self.subTest(dialog=dialog, click=target):
                    self.fill(*texts)
                    self.keys(Keys.ENTER)
                    self.assertTrue(self.dialog_open(dialog))
                    self.driver.find_element(By.CSS_SELECTOR, target).click()
                    self.assertEqual(self.js("return document.activeElement.textContent"), "OK")
                    self.keys(Keys.TAB)
                    self.assertEqual(self.js("return document.activeElement.textContent"), "OK")
                    self.keys(Keys.ENTER)
                    self.wait_for(lambda: not self.dialog_open(dialog), "Enter closes it")
                    self.assertEqual(self.focused(), focus)

    # --- the captions: written once, in the window's sources -------------------------------------
    def window_texts(self):
        """The texts as src/gorid and src/app write them, read here on their own."""
        root = pathlib.Path(__file__).resolve().parents[2]
        gorid = (root / "src/gorid/gorid.cpp").read_text(encoding="utf-8")
        texts = {}
        for name in ("Label1", "Label2", "Label3", "Label5", "CheckBox1", "Button1"):
            for line in gorid.splitlines():
                if line.strip().startswith((f'{name}->setCaption(QStringLiteral("',
                                            f'{name}->setText(QStringLiteral("')):
                    texts[name] = line.split('QStringLiteral("', 1)[1].rsplit('")', 1)[0]
        for line in gorid.splitlines():
            if "setWindowTitle(" in line:
                texts["title"] = line.split('QStringLiteral("', 1)[1].rsplit('")', 1)[0]
            if "showMessage(" in line:
                texts["notice"] = line.split('QStringLiteral("', 1)[1].rsplit('")', 1)[0]
        return root, texts

    def test_captions_are_the_windows(self):
        root, texts = self.window_texts()
        self.assertEqual(len(texts), 8, texts)
        self.open("ru-RU")
        shown = {name: self.text(name) for name in ("Label1", "Label2", "Label3", "Label5", "Button1")}
        shown["CheckBox1"] = self.text("CheckBox1Frame")
        shown["title"] = self.driver.title
        shown["notice"] = self.text("NoticeText")
        self.assertEqual(shown, texts)
        # A caption changed in the window's source changes the page built from it.
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            gorid = folder / "gorid.cpp"
            gorid.write_text((root / "src/gorid/gorid.cpp").read_text(encoding="utf-8")
                             .replace('"Вычислить"', '"Посчитать <всё>"'), encoding="utf-8")
            (folder / "core.wasm").write_bytes(b"\0asm\1\0\0\0")
            subprocess.run([sys.executable, str(root / "web/build_page.py"), "--wasm",
                            str(folder / "core.wasm"), "--window", str(gorid),
                            "--out", str(folder / "page.html")], check=True)
            page = (folder / "page.html").read_text(encoding="utf-8")
            # Written in ASCII, the letters as character references.
            self.assertTrue(page.isascii())
            self.assertIn('type="button">Посчитать &lt;всё&gt;</button>',
                          re.sub(r"&#(\d+);", lambda c: chr(int(c.group(1))), page))
            self.assertNotIn("Вычислить", html.unescape(page))

    # --- layout, scroll bars ---------------------------------------------------------------------
    def test_layout_at_designed_pixels(self):
        self.open("ru-RU")
        font = self.js("return document.fonts.check('11px \"Poezdka Sans\"') && "
                       "getComputedStyle(document.getElementById('Label1')).fontFamily")
        self.assertTrue(font and font.startswith('"Poezdka Sans"'), font)
        for id_, (left, top, width, height) in LAYOUT.items():
            with self.subTest(control=id_):
                r = self.js("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                            "return [r.left, r.top, r.width, r.height]", id_)
                self.assertEqual(r[:2], [left, top])
                if width is not None:
                    self.assertEqual(r[2], width)
                self.assertEqual(r[3], height)
        # "0" in the page font is 13 pixels high, as in the window's font.
        self.assertEqual(self.js("const e = document.getElementById('Label1');"
                                 "return e.getBoundingClientRect().height"), 13)

    def uncovered(self, text):
        """The characters of the text that the page's (cut) font lacks: each one's width with
        the font before a monospaced and before a serif fallback; a covered one has the same."""
        return self.js(
            "const s = document.createElement('span');"
            "s.style.cssText = 'position: absolute; white-space: pre; font-size: 11px';"
            "document.body.append(s);"
            "const width = (c, fallback) => {"
            "  s.style.fontFamily = `\"Poezdka Sans\", ${fallback}`; s.textContent = c;"
            "  return s.getBoundingClientRect().width; };"
            "const out = [...new Set(arguments[0])].filter("
            "  (c) => width(c, 'monospace') !== width(c, 'serif'));"
            "s.remove(); return out.join('')", text)

    def test_font_covers_every_text_of_the_window(self):
        self.open("ru-RU")
        self.wait_for(lambda: self.js("return document.fonts.check('11px \"Poezdka Sans\"')"),
                      "the page font is loaded")
        # The probe tells a missing character: the euro sign and the guillemets are left out.
        # (WebKitGTK draws them in one fallback font whatever the generic family: no telling.)
        if ENGINE != "webkit":
            self.assertEqual(self.uncovered("1€«»"), "€«»")
        texts = [self.driver.title, self.js("return document.getElementById('Form1').innerText"),
                 self.text("NoCore")]
        self.fill("1,5E3", "45,5", "8e0", False)
        self.keys(Keys.ENTER)
        texts += [self.text("Label4"), self.text("Label5")]
        self.fill("0,0001", "1", "1")
        self.keys(Keys.ENTER)
        texts += [self.text("Label4"), self.text("Label5")]
        self.fill("", "", "")
        self.keys(Keys.ENTER)
        texts.append(self.js("return document.getElementById('Notice').innerText"))
        self.keys(Keys.ENTER)
        self.fill("1E400", "", "")
        self.keys(Keys.ENTER)
        texts.append(self.text("ErrorReportTitle") + self.text("ErrorReportText") + "OK")
        self.keys(Keys.ENTER)
        texts.append("0123456789.,+-Ee")
        for text in texts:
            with self.subTest(text=text):
                self.assertEqual(self.uncovered(text.replace("\n", "")), "", text)

    def test_scroll_bars_when_the_viewport_is_smaller(self):
        self.open("ru-RU")
        d = self.driver
        try:
            set_viewport(d, 300, 120)
            extent = self.js("const s = document.scrollingElement;"
                             "return [s.scrollWidth, s.scrollHeight, s.clientWidth, s.clientHeight]")
            self.assertGreaterEqual(extent[0], 497)
            self.assertGreaterEqual(extent[1], 177)
            self.assertLess(extent[2], 300 + 1)
            width, height = extent[2], extent[3]
            scroll = lambda: self.js("return [scrollX, scrollY]")
            # Edit2 (424..497) lies right of the visible area: its right edge meets the border.
            self.keys(Keys.TAB)
            self.assertEqual(scroll(), [497 - width, 0])
            # Edit1 (136..209) now lies left of it: its left edge meets the left border.
            self.chord(Keys.SHIFT, Keys.TAB)
            self.assertEqual(scroll(), [136, 0])
            # Button1 (392..467, 144..169): right and bottom edges meet the borders.
            self.chord(Keys.SHIFT, Keys.TAB)
            self.assertEqual(self.focused(), "Button1")
            self.assertEqual(scroll(), [467 - width, 169 - height])
        finally:
            clear_viewport(d)

    def test_check_box_scrolled_into_view_with_its_caption(self):
        self.open("ru-RU")
        d = self.driver
        try:
            set_viewport(d, 300, 120)
            width = self.js("return document.scrollingElement.clientWidth")
            self.keys(Keys.TAB, Keys.TAB, Keys.TAB)
            self.assertEqual(self.focused(), "CheckBox1")
            # The control is the box with its caption, 376..473 by 56..73.
            self.assertEqual(self.js("return [scrollX, scrollY]"), [473 - width, 0])
            self.chord(Keys.SHIFT, Keys.TAB)
            self.chord(Keys.SHIFT, Keys.TAB)
            self.keys(Keys.TAB, Keys.TAB)
            self.assertEqual(self.focused(), "CheckBox1")
            self.assertEqual(self.js("return [scrollX, scrollY]"), [473 - width, 0])
        finally:
            clear_viewport(d)

    # --- accessibility ---------------------------------------------------------------------------
    @only_in("chromium", why="the accessibility tree is read through Chromium's DevTools protocol")
    def test_accessibility_tree(self):
        self.open("ru-RU")
        names = sorted(self.ax_name(n) for n in self.ax_nodes("textbox"))
        self.assertEqual(names, sorted(["Расстояние, км", "Цена бензина (руб/литр)",
                                        "Потребление бензина (литров на 100 км )"]))
        boxes = self.ax_nodes("checkbox")
        self.assertEqual([self.ax_name(n) for n in boxes], ["туда и обратно"])
        self.assertEqual(self.ax_property(boxes[0], "checked"), "true")
        self.assertEqual([self.ax_name(n) for n in self.ax_nodes("button")], ["Вычислить"])
        # The result labels are plain text, no live regions: the announcement of a press is
        # the screen reader test's (orca_web_speech.py).
        self.assertEqual(self.ax_nodes("status"), [])
        self.fill("120", "45,5", "8")
        self.keys(Keys.ENTER)
        texts = [self.js("return document.getElementById(arguments[0]).textContent", k)
                 for k in ("Label4", "Label5")]
        # The tree gives names with their runs of blanks collapsed.
        tree_names = {" ".join(str(n.get("name", {}).get("value", "")).split()) for n in self.ax_tree()}
        for t in texts:
            self.assertIn(" ".join(t.split()), tree_names)
        # The notice and the report are alert dialogs named by their caption.
        self.fill("", "45", "8")
        self.keys(Keys.ENTER)
        dialogs = self.ax_nodes("alertdialog")
        self.assertEqual([self.ax_name(n) for n in dialogs], ["Поездка в город"])
        self.assertEqual(dialogs[0].get("description", {}).get("value"), "Ошибка")
        self.assertEqual(self.ax_property(dialogs[0], "modal"), True)
        self.keys(Keys.ENTER)
        self.fill("1E400", "", "")
        self.keys(Keys.ENTER)
        dialogs = self.ax_nodes("alertdialog")
        self.assertEqual([self.ax_name(n) for n in dialogs], ["Поездка в город"])
        self.assertEqual(dialogs[0].get("description", {}).get("value"), "Floating point overflow.")
        self.keys(Keys.ENTER)
    # --- axe-core ----------------------------------------------------------------------------------
    def test_axe_core_finds_no_violation(self):
        require_axe(self)
        self.open("ru-RU")
        # The probe finds a field whose caption no longer names it.
        self.js("document.getElementById('Label1').htmlFor = ''")
        self.assertIn("label", [v[0] for v in axe_violations(self.driver)])
        self.open("ru-RU")
        self.assertEqual(axe_violations(self.driver), [], "the designed layout")
        self.fill("120", "45,5", "8")
        self.keys(Keys.ENTER)
        self.assertEqual(axe_violations(self.driver), [], "the two sentences")
        for texts, dialog in ((("", "45", "8"), "Notice"), (("1E400", "", ""), "ErrorReport")):
            with self.subTest(dialog=dialog):
                self.fill(*texts)
                self.keys(Keys.ENTER)
                self.assertTrue(self.dialog_open(dialog))
                self.assertEqual(axe_violations(self.driver), [], f"{dialog} open")
                self.keys(Keys.ENTER)


NO_CORE = ("Калькулятору нужны JavaScript и WebAssembly, а этот браузер их не выполняет: включите их "
           "в настройках или откройте страницу в другом браузере.")


class Server:
    """The site folder on http://127.0.0.1 (a port of its own), as any static host serves it.
    With ?csp in the address the page comes with a policy that blocks WebAssembly."""

    def __init__(self, folder):
        class Handler(http.server.SimpleHTTPRequestHandler):
            def end_headers(self):
                if self.path.endswith("?csp"):
                    self.send_header("Content-Security-Policy", "script-src 'self' 'unsafe-inline'")
                super().end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=str(folder)))
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        """Stops answering; again is harmless."""
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()


class Site(Browser):
    """The site folder served over http: installable, offline after the first visit, a new
    version taken on the next visit; and the sentence shown without WebAssembly."""

    def serve(self, folder=None):
        server = Server(folder or ARGS.site)
        self.addCleanup(server.stop)
        return server

    def open(self, url):
        self.driver.get(url)
        self.wait_for(lambda: self.js("return document.documentElement.dataset.ready === 'true'"),
                      f"{url} ready")

    def wait_for_worker(self):
        """Until the service worker controls the page and has filled its cache."""
        self.wait_for(lambda: self.js("return !!navigator.serviceWorker.controller"),
                      "the service worker controls the page")
        return self.js("return caches.keys()")

    def wait_for_font(self):
        """Until the page font, a file of the site, is in use."""
        # The face's family as the browser writes it: quoted where it has a blank.
        self.wait_for(lambda: self.js("return [...document.fonts].some((f) => "
                                      "f.family.replaceAll('\"', '') === 'Poezdka Sans'"
                                      " && f.status === 'loaded')"
                                      " && document.fonts.check('11px \"Poezdka Sans\"')"),
                      "the page font loaded")

    def road(self):
        """One request by keys; the two sentences."""
        ActionChains(self.driver).send_keys("120", Keys.ENTER, "45,5", Keys.ENTER, "8", Keys.ENTER,
                                            Keys.ENTER).perform()
        return self.js("return [Label4.textContent, Label5.textContent]")

    def test_installable_with_manifest_icons_and_favicon(self):
        server = self.serve()
        self.open(server.url)
        self.wait_for_worker()
        self.wait_for_font()
        with self.subTest("installability"):
            if ENGINE != "chromium":
                self.skipTest("only Chromium's DevTools protocol answers whether a page is installable")
            errors = self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
            self.assertEqual(errors["installabilityErrors"], [])
            manifest = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
            self.assertEqual(manifest["errors"], [])
            self.assertEqual(manifest["url"], server.url + "manifest.webmanifest")
        self.assertEqual(self.js("return document.querySelector('link[rel=manifest]').href"),
                         server.url + "manifest.webmanifest")
        site = pathlib.Path(ARGS.site)
        data = json.loads((site / "manifest.webmanifest").read_text(encoding="utf-8"))
        self.assertEqual({k: data[k] for k in ("name", "short_name", "display", "lang", "start_url")},
                         {"name": "Поездка в город", "short_name": "Поездка", "display": "standalone",
                          "lang": "ru", "start_url": "./"})
        self.assertEqual(data["background_color"], data["theme_color"])
        # Each icon is a PNG of the size the manifest gives it; one is maskable.
        purposes = []
        for icon in data["icons"]:
            with self.subTest(icon=icon["src"]):
                png = (site / icon["src"]).read_bytes()
                self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
                width, height = struct.unpack(">II", png[16:24])
                self.assertEqual(icon["sizes"], f"{width}x{height}")
                purposes.append((icon["purpose"], width))
        self.assertEqual(sorted(purposes), [("any", 192), ("any", 512), ("maskable", 512)])
        # The favicon answers (no 404) with an icon of three sizes; the page names the star.
        ico = self.js("return fetch('/favicon.ico').then(async (r) => [r.status, "
                      "[...new Uint8Array(await r.arrayBuffer()).slice(0, 6)]])")
        self.assertEqual(ico, [200, [0, 0, 1, 0, 3, 0]])
        self.assertTrue(self.js("return document.querySelector('link[rel=icon]').href")
                        .startswith("data:image/svg+xml,"))

    def test_first_paint_waits_for_no_fetch(self):
        # Elements in the page for the font or the manifest would have the browser fetch them
        # before the first paint; the script and the core are in the page itself. The paint is the
        # frame's painting on the page's thread; the frame is then shown without that thread, while
        # the fetches may already be under way. Chromium tells the painting (paintTime) from the
        # showing; Firefox's entry gives the showing alone (6 ms later, seen): there a task that
        # the first animation frame posts, run once the frame is painted, marks it.
        if ENGINE == "firefox":
            self.driver.add_preload_script(
                "requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage ="
                " () => { window.framePainted = performance.now(); }; c.port2.postMessage(0); });")
        self.open(self.serve().url)
        # The page can be ready before the paint entry is reported: it comes once the frame is
        # shown.
        before, after = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "new PerformanceObserver((list, observer) => {"
            "  const entry = list.getEntriesByName('first-contentful-paint')[0];"
            "  if (!entry) return;"
            "  observer.disconnect();"
            "  const paint = window.framePainted ?? entry.paintTime ?? entry.startTime;"
            "  const names = (early) => performance.getEntriesByType('resource')"
            "    .filter((r) => (r.startTime < paint) === early).map((r) => r.name.split('/').pop());"
            "  done([names(true), names(false)]);"
            "}).observe({ type: 'paint', buffered: true });")
        # Firefox fetches the page's icon early; no paint waits for an icon.
        if ENGINE == "firefox":
            before = [name for name in before if not name.endswith(".png")]
        self.assertEqual(before, [])
        # Only Chromium reads the manifest of a page not installed.
        later = {"PoezdkaSans.woff2"}
        if ENGINE == "chromium":
            later.add("manifest.webmanifest")
        self.assertLessEqual(later, set(after))
        # Each once, and the core (a data URL) never from the network.
        self.assertEqual(sorted(after), sorted(set(after)))
        self.assertEqual([name for name in after if name.endswith(".wasm")], [])

    def test_minified_script_maps_to_the_script_as_written(self):
        server = self.serve()
        self.open(server.url)
        mapped = self.js(
            "const text = document.querySelector('script[type=module]').textContent;"
            "const url = /\\/\\/# sourceMappingURL=(\\S+)\\s*$/.exec(text)?.[1];"
            "return url ? fetch(url).then(async (r) => [url, r.status, await r.json(), text.length])"
            "  : [null, null, null, text.length]")
        self.assertEqual(mapped[:2], ["poezdka.js.map", 200])
        page = pathlib.Path(__file__).resolve().parents[2] / "web/page"
        written = "\n".join((page / name).read_text(encoding="utf-8").strip()
                            for name in MODULE)
        self.assertEqual(mapped[2]["sourcesContent"], [written])
        self.assertLess(mapped[3], len(written) / 2, "the page's script is minified")

    def test_offline_reload_still_computes(self):
        server = self.serve()
        self.open(server.url)
        names = self.wait_for_worker()
        self.assertEqual(len(names), 1, names)
        server.stop()
        # Nothing answers on the network any more.
        self.assertEqual(self.js("return fetch('/not-in-the-site').then((r) => r.status, () => 'failed')"),
                         "failed")
        for url in (self.driver.current_url, self.driver.current_url + "index.html"):
            with self.subTest(url=url):
                self.open(url)
                self.wait_for_font()
                self.assertEqual(self.road(), ["Поездка в город  и обратно обойдется в 873,6 руб.",
                                               "расход топлива составит  19,2 л."])
        if ARGS.screenshots:
            out = pathlib.Path(ARGS.screenshots)
            out.mkdir(parents=True, exist_ok=True)
            save_screenshot(self.driver, out / f"{ENGINE}-site-offline.png")

    def build_site(self, folder, module_tail, caption="Вычислить"):
        """A site built by build_page.py from the build's module with a custom section holding
        module_tail appended (valid, and never read), the window's sources with Button1's
        caption; returns the folder and the cache name its service worker gives."""
        root = pathlib.Path(__file__).resolve().parents[2]
        folder.mkdir()
        wasm = folder / "poezdka.wasm"
        wasm.write_bytes(pathlib.Path(ARGS.wasm).read_bytes()
                         + bytes([0, len(module_tail) + 1, 0]) + module_tail)
        gorid = folder / "gorid.cpp"
        gorid.write_text((root / "src/gorid/gorid.cpp").read_text(encoding="utf-8")
                         .replace('"Вычислить"', f'"{caption}"'), encoding="utf-8")
        subprocess.run([sys.executable, str(root / "web/build_page.py"), "--wasm", str(wasm),
                        "--font", str(pathlib.Path(ARGS.site) / "PoezdkaSans.woff2"),
                        "--window", str(gorid), "--out", str(folder / "poezdka.html"),
                        "--site", str(folder / "site"), "--icons", str(root / "data/icons")],
                       check=True)
        worker = (folder / "site/sw.js").read_text(encoding="utf-8")
        return folder / "site", re.search(r"const kCache = '([^']+)'", worker).group(1)

    def test_new_version_replaces_the_cached_one(self):
        scratch = pathlib.Path(tempfile.mkdtemp(prefix="poezdka-site-"))
        self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
        # The cache is named by every file's content: one byte of the module is another name,
        # the same files the same name.
        first, old = self.build_site(scratch / "first", b"a")
        self.assertEqual(self.build_site(scratch / "again", b"a")[1], old)
        self.assertNotEqual(self.build_site(scratch / "module", b"b")[1], old,
                            "one byte of the module changed")
        # A new build, the module and a caption changed, served in place of the old one.
        served = scratch / "served"
        shutil.copytree(first, served)
        server = self.serve(served)
        self.open(server.url)
        self.assertEqual(self.wait_for_worker(), [old])
        following, new = self.build_site(scratch / "following", b"b", "Посчитать")
        shutil.copytree(following, served, dirs_exist_ok=True)
        # Deployed later, as a new version is: both builds can fall in one second, and a worker
        # of the same size and second would be answered 304 Not Modified, so never replaced.
        later = max(f.stat().st_mtime for f in first.iterdir()) + 2
        for f in served.iterdir():
            os.utime(f, (later, later))
        self.open(server.url)
        self.assertEqual(self.text("Button1"), "Вычислить",
                         "this visit is still answered from the old cache")
        self.wait_for(lambda: self.js("return caches.keys()") == [new],
                      "the new cache replaces the old one")
        self.open(server.url)
        self.assertEqual(self.text("Button1"), "Посчитать", "the visit after it gets the new version")
        self.assertEqual(self.js("return fetch(`data:application/wasm;base64,${Core.textContent}`)"
                                 ".then((r) => r.arrayBuffer()).then((b) => new Uint8Array(b).at(-1))"),
                         ord("b"))

    def no_core(self):
        self.wait_for(lambda: self.js("const p = document.getElementById('NoCore');"
                                      "return p && getComputedStyle(p).display !== 'none'"),
                      "the sentence in place of the window")
        self.assertEqual(self.js("return NoCore.textContent"), NO_CORE)
        self.assertEqual(self.js("return getComputedStyle(Form1).display"), "none")
        self.assertIsNone(self.js("return document.documentElement.dataset.ready ?? null"))

    def test_webassembly_blocked_by_policy(self):
        server = self.serve()
        self.driver.get(server.url + "?csp")
        self.no_core()
        # WebKitGTK refuses the module without a word: neither its console nor the page's
        # securitypolicyviolation event says so.
        if ENGINE != "webkit":
            self.assert_reported("wasm-eval")

    def test_core_without_base64_decoding(self):
        # A browser without Uint8Array.fromBase64 (Chromium before 140, Firefox before 133, Safari
        # before 18.2) takes the core from its data URL instead: the window works as well.
        profile = tempfile.mkdtemp(prefix=f"poezdka-{ENGINE}-")
        self.addCleanup(shutil.rmtree, profile, ignore_errors=True)
        d = start_browser(profile, script="delete Uint8Array.fromBase64;")
        self.addCleanup(d.quit)
        for url in (pathlib.Path(ARGS.page).resolve().as_uri(), self.serve().url):
            d.get(url)
            WebDriverWait(d, 20).until(
                lambda _: d.execute_script("return document.documentElement.dataset.ready"))
            self.assertIsNone(d.execute_script("return Uint8Array.fromBase64 ?? null"))
            # The core's decisions: the full stop becomes the locale's comma, Enter moves on.
            ActionChains(d).send_keys("7.5", Keys.ENTER).perform()
            self.assertEqual(d.execute_script("return [Edit1.value, document.activeElement.id]"),
                             ["7,5", "Edit2"], url)

    def test_no_script(self):
        server = self.serve()
        if ENGINE == "chromium":
            d = self.driver
            d.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
            self.addCleanup(d.execute_cdp_cmd, "Emulation.setScriptExecutionDisabled", {"value": False})
        else:
            # A browser of its own with script switched off in its settings.
            profile = tempfile.mkdtemp(prefix=f"poezdka-{ENGINE}-")
            self.addCleanup(shutil.rmtree, profile, ignore_errors=True)
            d = start_browser(profile, prefs={"javascript.enabled": False},
                              settings=["--enable-javascript=false"])
            self.addCleanup(d.quit)
        d.get(server.url + "index.html?no-script")
        WebDriverWait(d, 10).until(lambda _: d.find_element(By.ID, "NoCore").is_displayed())
        self.assertEqual(d.find_element(By.ID, "NoCore").text, NO_CORE)
        self.assertFalse(d.find_element(By.ID, "Form1").is_displayed())


class Policy(Browser):
    """The page's policy: script that found its way into the page, by its markup or through the
    DOM, never runs, and the page works on."""
    # What reaches the page's markup (before </body>) and the directive that blocks it.
    MARKUP = [
        ("inline script", "<script>window.injected = 1</script>", "script-src-elem"),
        # (An empty image fails to load in every engine: WebKit reports a handler only when it
        # would run.)
        ("handler attribute", '<img src="data:," onerror="window.injected = 1">', "script-src-attr"),
        ("script of another origin", '<script src="http://127.0.0.1:9/x.js"></script>',
         "script-src-elem"),
        ("style", "<style>#Form1 { display: none }</style>", "style-src-elem"),
    ]
    # What a script that got in writes into the page through the DOM: blocked by Trusted Types,
    # and where the engine has none (Firefox ESR before 145) by the directive named.
    SINKS = [
        ("markup", "document.body.insertAdjacentHTML('beforeend', "
                   "'<img src=\"data:,\" onerror=\"window.injected = 1\">')", "script-src-attr"),
        ("script text", "const s = document.createElement('script');"
                        "s.textContent = 'window.injected = 1'; document.body.append(s)",
         "script-src-elem"),
        ("script address", "const s = document.createElement('script');"
                           "s.src = 'data:text/javascript,window.injected = 1'; document.body.append(s)",
         "script-src-elem"),
    ]

    def injected_copy(self, page: pathlib.Path, markup: str) -> pathlib.Path:
        folder = pathlib.Path(tempfile.mkdtemp(prefix="poezdka-injected-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        copy = folder / page.name
        copy.write_text(page.read_text(encoding="utf-8").replace("</body>", markup + "</body>"),
                        encoding="utf-8")
        return copy

    def ready_and_untouched(self, url):
        self.driver.get(url)
        self.wait_for(lambda: self.js("return document.documentElement.dataset.ready === 'true'"),
                      f"{url} ready")
        self.assertEqual(self.js("return [window.injected ?? null, getComputedStyle(Form1).display]"),
                         [None, "block"])

    def test_markup_put_into_the_page_is_blocked(self):
        for name, markup, directive in self.MARKUP:
            with self.subTest(name):
                self.ready_and_untouched(self.injected_copy(pathlib.Path(ARGS.page), markup).as_uri())
                self.assert_reported(f"policy violation: {directive}")

    def test_script_written_through_the_dom_is_blocked(self):
        server = Server(ARGS.site)
        self.addCleanup(server.stop)
        for url in (self.url, server.url):
            self.ready_and_untouched(url)
            trusted_types = self.js("return 'trustedTypes' in window")
            for name, sink, directive in self.SINKS:
                with self.subTest(url=url, sink=name):
                    self.assertEqual(self.js(f"try {{ {sink}; return 'written' }}"
                                             " catch (e) { return e.name }"),
                                     "TypeError" if trusted_types else "written")
                    self.assert_reported("require-trusted-types-for" if trusted_types
                                         else f"policy violation: {directive}")
                    self.assertIsNone(self.js("return window.injected ?? null"))


class NoWebAssembly(unittest.TestCase):
    """A browser without WebAssembly (V8 run without its compilers has none): the one-file page
    and the served site show the sentence."""

    @only_in("chromium", "firefox", why="WebKitGTK has no switch for WebAssembly (it does not "
             "heed JSC_useWebAssembly=false)")
    def test_sentence_in_place_of_the_window(self):
        profile = tempfile.mkdtemp(prefix=f"poezdka-{ENGINE}-")
        # V8 without its compilers; Firefox told to have none.
        d = start_browser(profile, extra_flags=["--js-flags=--jitless"],
                          prefs={"javascript.options.wasm": False})
        server = Server(ARGS.site)
        try:
            site = Site()
            site.driver = d
            for url in (pathlib.Path(ARGS.page).resolve().as_uri(), server.url):
                with self.subTest(url=url):
                    d.get(url)
                    self.assertEqual(d.execute_script("return typeof WebAssembly"), "undefined")
                    site.no_core()
            if ARGS.screenshots:
                set_viewport(d, 521, 199)
                out = pathlib.Path(ARGS.screenshots)
                out.mkdir(parents=True, exist_ok=True)
                save_screenshot(d, out / f"{ENGINE}-no-webassembly.png")
        finally:
            server.stop()
            d.quit()
            shutil.rmtree(profile, ignore_errors=True)


class Touch(Browser):
    """The page on a touch-first screen (mobile emulation: a coarse pointer, touch events, the
    viewport of a phone): taps and the on-screen keyboard's keys."""
    SIZES = [(360, 740), (320, 568), (740, 360)]
    # Everything that shows text, and what a finger has to hit.
    TEXTS = ["Label1", "Label2", "Label3", "Label4", "Label5", "Edit1", "Edit2", "Edit3",
             "CheckBox1Frame", "Button1"]
    TARGETS = ["Edit1", "Edit2", "Edit3", "CheckBox1Frame", "Button1"]

    # Firefox with a touch screen for its only pointer: coarse, with touch events, and a
    # phone's scroll bars over the page.
    PREFS = {"ui.primaryPointerCapabilities": 1, "ui.allPointerCapabilities": 1,
             "dom.w3c_touch_events.enabled": 1, "ui.useOverlayScrollbars": 1}

    @classmethod
    def setUpClass(cls):
        if ENGINE == "webkit":
            raise unittest.SkipTest("WebKitGTK reports a fine pointer whatever the screen, and its "
                                    "driver has no touch input: the touch layout never applies")
        cls.profile = tempfile.mkdtemp(prefix=f"poezdka-{ENGINE}-")
        cls.driver = start_browser(cls.profile, prefs=cls.PREFS)
        cls.url = pathlib.Path(ARGS.page).resolve().as_uri()

    def phone(self, width, height, scale=2):
        d = self.driver
        if ENGINE == "chromium":
            portrait = height > width
            d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": scale, "mobile": True,
                "screenOrientation": {"type": "portraitPrimary" if portrait else "landscapePrimary",
                                      "angle": 0 if portrait else 90}})
            d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        else:
            d.set_viewport(width, height, scale)
        d.get(self.url)
        WebDriverWait(d, 10).until(
            lambda _: d.execute_script("return document.documentElement.dataset.ready === 'true'"))
        self.assertTrue(self.js("return matchMedia('(pointer: coarse)').matches"))
        self.js("window.taps = [];"
                "addEventListener('pointerdown', (e) => taps.push(e.pointerType), true)")

    def tearDown(self):
        if ENGINE == "chromium":
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def rect(self, selector):
        return self.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                       "return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,"
                       "        width: r.width, height: r.height}", selector)

    def screenshot(self, name):
        if ARGS.screenshots:
            folder = pathlib.Path(ARGS.screenshots)
            folder.mkdir(parents=True, exist_ok=True)
            save_screenshot(self.driver, folder / f"{ENGINE}-{name}.png")

    def tap(self, selector):
        """A finger on the middle of the element and off again."""
        r = self.rect(selector)
        x, y = r["left"] + r["width"] / 2, r["top"] + r["height"] / 2
        taps = self.js("return taps.length")
        if ENGINE == "chromium":
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                        {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        else:
            finger = ActionBuilder(self.driver, mouse=PointerInput(interaction.POINTER_TOUCH, "finger"))
            finger.pointer_action.move_to_location(round(x), round(y)).pointer_down().pointer_up()
            finger.perform()
        self.assertEqual(self.js("return taps.slice(arguments[0])", taps), ["touch"])

    def enter(self):
        """The on-screen keyboard's Enter key, as it reaches the page."""
        if ENGINE != "chromium":
            self.keys(Keys.ENTER)
            return
        enter = {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13,
                 "nativeVirtualKeyCode": 13, "text": "\r", "unmodifiedText": "\r"}
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyDown", **enter})
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", **enter})

    def type_text(self, text):
        """Characters as the on-screen keyboard gives them: text without key codes (in Firefox,
        whose driver inserts no text, as keys)."""
        for c in text:
            if ENGINE == "chromium":
                self.driver.execute_cdp_cmd("Input.insertText", {"text": c})
            else:
                self.keys(c)

    def measured(self):
        """Sideways overflow, the smallest text, the smallest target, overlapping controls."""
        return self.js("""
            const s = document.scrollingElement;
            const ids = arguments[0], targets = arguments[1];
            const rect = (id) => document.getElementById(id).getBoundingClientRect();
            const fonts = ids.map((id) => parseFloat(getComputedStyle(
                document.getElementById(id).querySelector('span') || document.getElementById(id)).fontSize));
            const sizes = targets.map((id) => [rect(id).width, rect(id).height]);
            const overlaps = [];
            for (const a of ids) for (const b of ids) {
              const p = rect(a), q = rect(b);
              if (a < b && p.width && q.width && p.height && q.height && p.left < q.right - 0.5 &&
                  q.left < p.right - 0.5 && p.top < q.bottom - 0.5 && q.top < p.bottom - 0.5)
                overlaps.push(a + '/' + b);
            }
            const cut = ids.filter((id) => { const e = document.getElementById(id);
              return e.tagName !== 'INPUT' && (e.scrollWidth > e.clientWidth + 1 ||
                                               e.scrollHeight > e.clientHeight + 1); });
            return {sideways: s.scrollWidth - s.clientWidth, font: Math.min(...fonts),
                    target: Math.min(...sizes.flat()), overlaps, cut,
                    scale: visualViewport.scale};""", self.TEXTS, self.TARGETS)

    def test_layout_fits_the_screen(self):
        for width, height in self.SIZES:
            with self.subTest(size=f"{width}x{height}"):
                self.phone(width, height)
                m = self.measured()
                print(f"touch layout {width}x{height}: {m}")
                self.assertEqual(m["sideways"], 0, "no sideways scrolling")
                self.assertEqual(m["scale"], 1, "the browser shows the page unscaled")
                self.assertGreaterEqual(m["font"], 16)
                self.assertGreaterEqual(m["target"], 44)
                self.assertEqual(m["overlaps"], [])
                self.assertEqual(m["cut"], [])
                # The same tab order, with a keyboard too, and in portrait top to bottom.
                order = ["Edit1", "Edit2", "Edit3", "CheckBox1", "Button1"]
                self.assertEqual(self.focused(), "Edit1")
                walked = []
                for _ in order:
                    self.keys(Keys.TAB)
                    walked.append(self.focused())
                self.assertEqual(walked, order[1:] + order[:1])
                if height > width:
                    tops = [self.rect(f"#{id_}")["top"] for id_ in order]
                    self.assertEqual(tops, sorted(tops), "the tab order goes down the column")
                # The largest result the core writes still fits the width.
                self.js("document.getElementById('Label4').textContent = arguments[0];"
                        "document.getElementById('Label5').textContent = arguments[1]",
                        "Поездка в город  и обратно обойдется в 1,797693134862316E308 руб.",
                        "расход топлива составит  1,797693134862316E308 л.")
                m = self.measured()
                self.assertEqual((m["sideways"], m["overlaps"], m["cut"]), (0, [], []))

    def test_fields_bring_up_the_decimal_keypad(self):
        self.phone(360, 740)
        for k in (1, 2, 3):
            with self.subTest(field=k):
                attributes = self.js("const e = document.getElementById(arguments[0]);"
                                     "return ['inputmode', 'enterkeyhint', 'autocorrect',"
                                     "        'autocapitalize', 'spellcheck', 'autocomplete']"
                                     "  .map((a) => e.getAttribute(a))", f"Edit{k}")
                # Firefox ESR 140 gives autocapitalize "off" as "none", the same state.
                if attributes[3] == "none":
                    attributes[3] = "off"
                self.assertEqual(attributes, ["decimal", "next", "off", "off", "false", "off"])

    def test_focused_field_comes_back_into_view_over_the_keyboard(self):
        # The on-screen keyboard comes up after the tap and leaves the height above it (the
        # viewport resized, as the page's viewport tag asks for): the tapped field, in view
        # before and covered now, is scrolled back over the keyboard, its bottom edge at the
        # border; one still in view stays where it is.
        for (width, height), keyboard, field, covered in [((320, 568), 330, "Edit3", True),
                                                            ((740, 360), 200, "Edit3", True),
                                                            ((360, 740), 420, "Edit2", False)]:
            with self.subTest(size=f"{width}x{height}", keyboard=keyboard, field=field):
                self.phone(width, height)
                self.assertIn("interactive-widget=resizes-content", self.js(
                    "return document.querySelector('meta[name=viewport]').content"))
                self.tap(f"#{field}")
                self.assertEqual(self.focused(), field)
                before = self.rect(f"#{field}")
                self.assertEqual(self.js("return scrollY"), 0)
                above = height - keyboard
                self.assertEqual(before["bottom"] > above, covered, before)
                set_viewport(self.driver, width, above, 2, mobile=True)
                self.wait_for(lambda: self.js("return visualViewport.height") == above,
                              "the viewport over the keyboard")
                if covered:
                    self.wait_for(lambda: self.rect(f"#{field}")["bottom"] <= above,
                                  f"{field} over the keyboard")
                    self.assertEqual(self.rect(f"#{field}")["bottom"], above)
                else:
                    self.assertEqual(self.rect(f"#{field}"), before)
                # Typed on, as before.
                self.type_text("8")
                self.assertEqual(self.value(field), "8")

    def test_road_by_taps_and_the_keyboards_enter(self):
        for width, height in self.SIZES:
            with self.subTest(size=f"{width}x{height}"):
                self.phone(width, height)
                self.assertEqual(self.focused(), "Edit1")
                self.tap("#Edit1")
                self.type_text("120")
                self.enter()
                self.assertEqual(self.focused(), "Edit2")
                self.type_text("45.5")
                self.assertEqual(self.value("Edit2"), "45,5")
                self.enter()
                self.assertEqual(self.focused(), "Edit3")
                self.type_text("8")
                self.enter()
                self.assertEqual(self.focused(), "Button1")
                self.assertEqual(self.text("Label4"), "")
                self.tap("#Button1")
                self.assertEqual(self.text("Label4"), f"{HEAD} и обратно обойдется в 873,6 руб.")
                self.assertEqual(self.text("Label5"), f"{FUEL}19,2 л.")
                # The sentences whole in view after the press, without scrolling.
                view = self.js("return [innerHeight, scrollY]")
                if (width, height) == (360, 740):
                    self.assertEqual(view[1], 0)
                    for id_ in ("Label4", "Label5"):
                        r = self.rect(f"#{id_}")
                        self.assertTrue(0 <= r["top"] and r["bottom"] <= view[0], f"{id_} {r}")
                self.assertEqual(self.measured()["cut"], [])
                self.screenshot(f"touch-{width}x{height}")
                # The check box by a tap on its caption, and the one-way trip.
                self.tap("#CheckBox1Frame span")
                self.assertFalse(self.js("return document.getElementById('CheckBox1').checked"))
                self.tap("#Button1")
                self.assertEqual(self.text("Label4"), f"{HEAD}обойдется в 436,8 руб.")

    def test_messages_close_by_a_tap_on_ok(self):
        self.phone(360, 740)
        self.tap("#Edit2")
        self.type_text("45")
        self.tap("#Button1")
        self.assertTrue(self.dialog_open("Notice"))
        ok = self.rect("#Notice .ok")
        self.assertGreaterEqual(min(ok["width"], ok["height"]), 44)
        self.assertGreaterEqual(self.js("return parseFloat(getComputedStyle("
                                        "document.getElementById('NoticeText')).fontSize)"), 16)
        # A tap on the text leaves the focus on OK; a tap on OK closes it.
        self.tap("#NoticeText")
        self.assertEqual(self.js("return document.activeElement.textContent"), "OK")
        self.tap("#Notice .ok")
        self.wait_for(lambda: not self.dialog_open("Notice"), "the notice closes")
        self.assertEqual(self.focused(), "Edit1")
        self.assertEqual(self.selection("Edit1"), [0, 0, 0])
        self.type_text("1E400")
        self.tap("#Button1")
        self.assertTrue(self.dialog_open("ErrorReport"))
        self.assertEqual(self.text("ErrorReportText"), "Floating point overflow.")
        self.screenshot("touch-360x740-report")
        self.tap("#ErrorReport .ok")
        self.wait_for(lambda: not self.dialog_open("ErrorReport"), "the report closes")
        self.assertEqual(self.focused(), "Button1", "the focus stays where the tap put it")
        self.assertEqual(self.text("Label4"), "")

    def test_axe_core_finds_no_violation(self):
        require_axe(self)
        self.phone(360, 740)
        self.assertEqual(axe_violations(self.driver), [], "the touch layout")
        for text in ("120", "45,5", "8"):
            self.type_text(text)
            self.enter()
        self.tap("#Button1")
        self.assertEqual(self.text("Label5"), f"{FUEL}19,2 л.")
        self.assertEqual(axe_violations(self.driver), [], "the two sentences")
        # A fresh page: the notice for the empty distance, then the report for 1E400 in it.
        self.phone(360, 740)
        self.tap("#Edit2")
        self.type_text("45")
        for text, dialog in (("", "Notice"), ("1E400", "ErrorReport")):
            with self.subTest(dialog=dialog):
                self.type_text(text)
                self.tap("#Button1")
                self.assertTrue(self.dialog_open(dialog))
                self.assertEqual(axe_violations(self.driver), [], f"{dialog} open")
                self.tap(f"#{dialog} .ok")
                self.wait_for(lambda: not self.dialog_open(dialog), f"{dialog} closes")


class Settings(Browser):
    """The page as people set their browser: a dark or forced colour scheme, a minimum or a
    larger default font size, printing."""
    CONTROLS = ["Label1", "Label2", "Label3", "Label4", "Label5", "Edit1", "Edit2", "Edit3",
                "CheckBox1Frame", "Button1"]

    # Each colour scheme as Firefox's preferences and WebKitGTK's theme set it (in Chromium,
    # emulated media): its own colours in forced ones, black on white or white on black.
    SCHEMES = {
        "light": {"prefs": {"layout.css.prefers-color-scheme.content-override": 1}, "env": {},
                  "media": []},
        "dark": {"prefs": {"layout.css.prefers-color-scheme.content-override": 0,
                           "ui.systemUsesDarkTheme": 1},
                 "env": {"GTK_THEME": "Adwaita:dark"},
                 "media": [{"name": "prefers-color-scheme", "value": "dark"}]},
        "forced": {"prefs": {"browser.display.document_color_use": 2,
                             "browser.display.use_system_colors": False,
                             "browser.display.foreground_color": "#000000",
                             "browser.display.background_color": "#ffffff",
                             "layout.css.prefers-color-scheme.content-override": 1},
                   "env": None, "media": [{"name": "forced-colors", "value": "active"}]},
        "forced-dark": {"prefs": {"browser.display.document_color_use": 2,
                                  "browser.display.use_system_colors": False,
                                  "browser.display.foreground_color": "#ffffff",
                                  "browser.display.background_color": "#000000",
                                  "layout.css.prefers-color-scheme.content-override": 0,
                                  "ui.systemUsesDarkTheme": 1},
                        "env": None, "media": [{"name": "forced-colors", "value": "active"},
                                               {"name": "prefers-color-scheme", "value": "dark"}]},
    }

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.scheme = "light"
        cls.fonts = (0, 16)
        if ENGINE != "chromium":
            return
        d = cls.driver
        # The browser's settings page (chrome://settings/fonts), open beside the page's tab.
        cls.page_tab = d.current_window_handle
        d.switch_to.new_window("tab")
        cls.settings_tab = d.current_window_handle
        d.get("chrome://settings/fonts")
        WebDriverWait(d, 10).until(
            lambda _: d.execute_script("return !!(window.chrome && chrome.settingsPrivate)"))
        d.switch_to.window(cls.page_tab)

    screenshot = Touch.screenshot

    def tearDown(self):
        if ENGINE == "chromium":
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})
            self.set_fonts(minimum=0, default=16)
        else:
            self.restart("light", (0, 16))

    @classmethod
    def restart(cls, scheme, fonts):
        """Firefox and WebKit read the colour scheme (WebKit: its theme) and the font sizes at
        start: the browser starts again in those given."""
        if (cls.scheme, cls.fonts) == (scheme, fonts):
            return
        cls.driver.quit()
        prefs = dict(cls.SCHEMES[scheme]["prefs"])
        for group in ("x-cyrillic", "x-western"):
            prefs[f"font.minimum-size.{group}"] = fonts[0]
            prefs[f"font.size.variable.{group}"] = fonts[1]
        cls.driver = start_browser(cls.profile, prefs=prefs, env=cls.SCHEMES[scheme]["env"],
                                   settings=[f"--minimum-font-size={fonts[0]}",
                                             f"--default-font-size={fonts[1]}"])
        cls.scheme, cls.fonts = scheme, fonts

    def use_scheme(self, name):
        """The colour scheme for the pages opened next (None where the engine has none)."""
        scheme = self.SCHEMES[name]
        if ENGINE == "chromium":
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": scheme["media"]})
            return True
        if ENGINE == "webkit" and scheme["env"] is None:
            return False
        self.restart(name, self.fonts)
        return True

    def set_fonts(self, minimum, default):
        """The font sizes as the browser's settings page sets them (Firefox: its preferences;
        WebKit: its settings)."""
        d = self.driver
        if self.fonts == (minimum, default):
            return
        if ENGINE != "chromium":
            self.restart(self.scheme, (minimum, default))
            return
        d.switch_to.window(self.settings_tab)
        try:
            d.execute_async_script(
                "const done = arguments[2];"
                "chrome.settingsPrivate.setPref('webkit.webprefs.minimum_font_size', arguments[0], '',"
                "  () => chrome.settingsPrivate.setPref('webkit.webprefs.default_font_size',"
                "                                       arguments[1], '', done));", minimum, default)
        finally:
            d.switch_to.window(self.page_tab)
        # The page's tab takes them a moment later: a page opened before would keep the sizes
        # of before (in a fresh browser, the minimum of 0 for the first page opened after).
        probe = ("const p = document.createElement('p'); p.style.fontSize = '1px';"
                 "document.documentElement.append(p);"
                 "return [document.documentElement, p].map((e) => parseFloat("
                 "  getComputedStyle(e).fontSize))")
        self.wait_for(lambda: d.get("about:blank") or d.execute_script(probe)
                      == [default, max(minimum, 1)],
                      f"a page of the tab in the font sizes {minimum} and {default}")
        type(self).fonts = (minimum, default)

    def open(self, width=640, height=360):
        d = self.driver
        set_viewport(d, width, height)
        d.get(self.url)
        WebDriverWait(d, 10).until(
            lambda _: d.execute_script("return document.documentElement.dataset.ready === 'true'"))

    def open_notice(self):
        """The page opened again, Button1 pressed with the fields empty: the notice open."""
        self.open()
        self.keys(Keys.TAB, Keys.TAB, Keys.TAB, Keys.TAB)
        self.assertEqual(self.focused(), "Button1")
        self.keys(Keys.ENTER)
        self.assertTrue(self.dialog_open("Notice"))

    def road(self):
        self.keys("120", Keys.ENTER, "45.5", Keys.ENTER, "8", Keys.ENTER, Keys.ENTER)
        self.assertEqual(self.text("Label4"), f"{HEAD} и обратно обойдется в 873,6 руб.")

    def contrasts(self, selectors):
        """The contrast ratio of each element's text against the background it stands on."""
        return self.js("""
            // A colour in whatever form the engine writes it (rgb(), color(srgb ...) of a
            // color-mix()) as the 0..255 channels it paints.
            const paint = document.createElement('canvas').getContext('2d', {willReadFrequently: true});
            const rgb = (c) => {
              paint.clearRect(0, 0, 1, 1); paint.fillStyle = c; paint.fillRect(0, 0, 1, 1);
              return [...paint.getImageData(0, 0, 1, 1).data];
            };
            const background = (e) => {
              for (; e; e = e.parentElement) {
                const c = rgb(getComputedStyle(e).backgroundColor);
                if (c[3] > 0) return c;
              }
              return [255, 255, 255];
            };
            const luminance = (c) => {
              const [r, g, b] = c.slice(0, 3).map((v) => {
                v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
              return 0.2126 * r + 0.7152 * g + 0.0722 * b;
            };
            const out = {};
            for (const s of arguments[0]) {
              const e = document.querySelector(s);
              const a = luminance(rgb(getComputedStyle(e).color)), b = luminance(background(e));
              out[s] = Math.round(100 * (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)) / 100;
            }
            out.page = luminance(background(document.body));
            return out;""", selectors)

    def in_each_scheme(self, check):
        """In each colour scheme the engine has, check(scheme, "window") with the result of one
        request shown, then check(scheme, "notice") with the notice open."""
        for name in self.SCHEMES:
            with self.subTest(scheme=name):
                if not self.use_scheme(name):
                    self.skipTest(f"WebKitGTK has no {name} colours (no forced-colors)")
                self.open()
                self.road()
                check(name, "window")
                self.chord(Keys.SHIFT, Keys.TAB)
                self.chord(Keys.SHIFT, Keys.TAB)
                self.keys(Keys.DELETE, Keys.ENTER, Keys.ENTER)
                self.assertTrue(self.dialog_open("Notice"))
                check(name, "notice")
                self.keys(Keys.ENTER)

    def test_dark_and_forced_colours_are_legible(self):
        shown = {"window": ["#Label1", "#Label3", "#Label4", "#Label5", "#Edit2",
                            "#CheckBox1Frame span", "#Button1"],
                 "notice": ["#NoticeTitle", "#NoticeText", "#Notice .ok"]}

        def check(name, what):
            c = self.contrasts(shown[what])
            print(f"contrast {ENGINE} {name} {what}: {c}")
            page = c.pop("page")
            for selector, ratio in c.items():
                self.assertGreaterEqual(ratio, 4.5, selector)
            self.screenshot(f"colours-{name}-{what}")
            if what == "window":
                if name.endswith("dark"):
                    self.assertLess(page, 0.05, "a dark page")
                else:
                    self.assertGreater(page, 0.8, "a light page")
                # The focused button's frame stands out from the page.
                self.assertNotEqual(self.js("return getComputedStyle(document.activeElement)"
                                            ".outlineStyle"), "none")
        self.in_each_scheme(check)

    def test_axe_core_finds_no_violation(self):
        """axe-core's colour-contrast rule in each colour scheme, with the window and with the
        notice."""
        require_axe(self)
        self.in_each_scheme(lambda name, what: self.assertEqual(
            axe_violations(self.driver, ["color-contrast"]), [], f"{name} {what}"))

    def rects(self):
        """Each control's box, the box of its text (labels, the check box's caption, the
        button's caption), and the size its text of one line is drawn in: the reported size
        times the drawn width against the width at that size on a canvas, which no minimum
        font size touches (Firefox reports the page's size, not the minimum it draws)."""
        return self.js("""
            const out = {};
            const canvas = document.createElement('canvas').getContext('2d');
            for (const id of arguments[0]) {
              const e = document.getElementById(id);
              const r = e.getBoundingClientRect();
              const range = document.createRange();
              const holder = e.tagName === 'LABEL' && e.querySelector('span') || e;
              range.selectNodeContents(holder);
              const t = range.getBoundingClientRect();
              const x = scrollX, y = scrollY;
              const style = getComputedStyle(holder);
              canvas.font = `${style.fontSize} ${style.fontFamily}`;
              const oneLine = e.tagName !== 'INPUT' && range.getClientRects().length === 1;
              out[id] = {box: [r.left + x, r.top + y, r.right + x, r.bottom + y],
                         text: e.tagName === 'INPUT' ? null
                               : [t.left + x, t.top + y, t.right + x, t.bottom + y],
                         font: oneLine ? Math.round(16 * parseFloat(style.fontSize) * t.width /
                                           canvas.measureText(holder.textContent).width) / 16
                                       : null};
            }
            return out;""", self.CONTROLS)

    def test_larger_fonts_rescale_the_layout(self):
        # (minimum, default font size): the page's font in px and N.
        cases = [((16, 16), 16, 19), ((0, 20), 13.75, 17), ((0, 16), 11, 13)]
        for (minimum, default), font, n in cases:
            with self.subTest(minimum=minimum, default=default):
                self.set_fonts(minimum, default)
                self.open()
                self.road()
                rects = self.rects()
                s = lambda v: round(v * n / 13)
                for id_, (left, top, width, height) in LAYOUT.items():
                    r = rects[id_]
                    if r["font"] is not None:
                        self.assertAlmostEqual(r["font"], font, delta=0.1, msg=id_)
                    self.assertEqual(r["box"][:2], [s(left), s(top)], id_)
                    if width is not None:
                        self.assertEqual(r["box"][2], s(left + width), id_)
                    if id_.startswith("Edit"):
                        self.assertEqual(r["box"][3] - r["box"][1], n + 8, id_)
                    elif height != 13 or width is not None:
                        self.assertEqual(r["box"][3], s(top + height), id_)
                # Nothing overlaps, and every text ends inside its box: sideways to the half
                # pixel; downwards up to what the designed Label3 already lets out, two lines
                # of 13 in 25 pixels, scaled (Firefox gives a text's lines as whole line boxes,
                # Chromium as its glyphs' boxes), and a pixel of rounding.
                below = n / 13 + 1
                boxes = {k: v["box"] for k, v in rects.items()}
                for a in boxes:
                    for b in boxes:
                        p, q = boxes[a], boxes[b]
                        if a < b:
                            self.assertFalse(p[0] < q[2] and q[0] < p[2] and p[1] < q[3] and q[1] < p[3],
                                             f"{a} {p} overlaps {b} {q}")
                for id_, r in rects.items():
                    if r["text"]:
                        box, text = r["box"], r["text"]
                        self.assertTrue(text[0] >= box[0] - 0.5 and text[2] <= box[2] + 0.5 and
                                        text[1] >= box[1] - below and text[3] <= box[3] + below,
                                        f"{id_}: text {text} in box {box}")
                self.screenshot(f"font-minimum{minimum}-default{default}")
                if n != 13:
                    # The scaled controls no longer fit 640 × 360: scrolled into view by the rule.
                    extent = self.js("const s = document.scrollingElement; return [s.scrollWidth, s.clientWidth]")
                    self.assertEqual(extent[0], s(497))
                    self.chord(Keys.SHIFT, Keys.TAB)
                    self.chord(Keys.SHIFT, Keys.TAB)
                    self.chord(Keys.SHIFT, Keys.TAB)
                    self.assertEqual(self.focused(), "Edit2")
                    self.assertEqual(self.js("return scrollX"), s(497) - extent[1])
                # The notice's OK is as large as Button1, its caption inside the focus frame.
                self.open_notice()
                ok = self.js("const b = document.querySelector('#Notice .ok');"
                             "const r = document.createRange(); r.selectNodeContents(b);"
                             "const t = r.getBoundingClientRect(), e = b.getBoundingClientRect();"
                             "return [e.width, e.height, t.top - e.top, e.bottom - t.bottom]")
                self.assertEqual(ok[:2], [s(467) - s(392), s(169) - s(144)], "the notice's OK")
                self.assertTrue(min(ok[2:]) >= 4, f"OK's caption {ok[2:]} px from its frame")
                self.keys(Keys.ENTER)

    # The settings of the screenshots below: colour scheme and font sizes.
    SHOTS = {"light": ("light", (0, 16)), "dark": ("dark", (0, 16)), "min16": ("light", (16, 16))}

    def test_screenshots_of_each_setting(self):
        """The result of one request and the notice of a request with empty fields, as PNGs to
        look at, in light and dark colours and with a minimum font size of 16 px."""
        if not ARGS.screenshots:
            self.skipTest("no --screenshots folder")
        for name, (scheme, fonts) in self.SHOTS.items():
            with self.subTest(name):
                self.use_scheme(scheme)
                self.set_fonts(*fonts)
                self.open()
                self.road()
                self.assertEqual(self.text("Label5"), f"{FUEL}19,2 л.")
                self.screenshot(f"{name}-result")
                self.open_notice()
                self.screenshot(f"{name}-notice")
                self.keys(Keys.ENTER)
                self.wait_for(lambda: not self.dialog_open("Notice"), "the notice closes")

    def pdf_pages(self):
        pdf = base64.b64decode(self.driver.execute_cdp_cmd("Page.printToPDF", {})["data"])
        return len(re.findall(rb"/Type\s*/Page(?![a-z])", pdf))

    @only_in("chromium", why="print media is emulated and printed through Chromium's DevTools protocol")
    def test_print_one_page_without_focus_frames(self):
        for minimum in (0, 16):
            with self.subTest(minimum=minimum):
                self.set_fonts(minimum, 16)
                self.open(300, 120)
                self.road()
                self.assertEqual(self.focused(), "Button1")
                self.assertEqual(self.pdf_pages(), 1)
                self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
                frame = self.js("const s = getComputedStyle(document.activeElement);"
                                "return [s.outlineStyle, s.borderTopWidth]")
                self.assertEqual(frame, ["none", "1px"], "the button printed as an ordinary one")
                self.keys(Keys.TAB, Keys.TAB)
                self.assertEqual(self.focused(), "Edit2")
                self.assertEqual(self.js("return getComputedStyle(document.activeElement,"
                                         "'::selection').backgroundColor"), "rgba(0, 0, 0, 0)")
                self.assertEqual(self.js("const s = document.scrollingElement;"
                                         "return getComputedStyle(s).overflow"), "hidden",
                                 "no scroll bars on paper")
                self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        # The touch layout on paper too.
        d = self.driver
        d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        try:
            self.open(360, 740)
            self.assertTrue(self.js("return matchMedia('(pointer: coarse)').matches"))
            self.road()
            self.assertEqual(self.pdf_pages(), 1)
        finally:
            d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
            d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


class Screenshots(unittest.TestCase):
    """The start and the result of one request at device scale 1 and 2 (PNG, to look at)."""

    def test_screenshots(self):
        if not ARGS.screenshots:
            self.skipTest("no --screenshots folder")
        out = pathlib.Path(ARGS.screenshots)
        out.mkdir(parents=True, exist_ok=True)
        for scale in (1, 2):
            profile = tempfile.mkdtemp(prefix=f"poezdka-{ENGINE}-")
            d = start_browser(profile, scale)
            try:
                d.get(pathlib.Path(ARGS.page).resolve().as_uri())
                WebDriverWait(d, 10).until(
                    lambda _: d.execute_script("return document.documentElement.dataset.ready"))
                self.assertEqual(d.execute_script("return devicePixelRatio"), scale)
                set_viewport(d, 521, 199, scale)
                save_screenshot(d, out / f"{ENGINE}-start-scale{scale}.png")
                ActionChains(d).send_keys("120", Keys.ENTER, "45.5", Keys.ENTER, "8", Keys.ENTER,
                                          Keys.ENTER).perform()
                save_screenshot(d, out / f"{ENGINE}-result-scale{scale}.png")
                ActionChains(d).key_down(Keys.SHIFT).send_keys(Keys.TAB, Keys.TAB, Keys.TAB,
                                                               Keys.TAB).key_up(Keys.SHIFT).send_keys(
                    Keys.BACKSPACE, Keys.ENTER, Keys.ENTER, Keys.ENTER, Keys.ENTER).perform()
                save_screenshot(d, out / f"{ENGINE}-notice-scale{scale}.png")
                size = d.execute_script("return [innerWidth, innerHeight]")
                self.assertEqual(size, [521, 199])
                # Each shows what the keys before it did, not the frame of before.
                shots = [(out / f"{ENGINE}-{what}-scale{scale}.png").read_bytes()
                         for what in ("start", "result", "notice")]
                self.assertNotEqual(shots[0], shots[1], "the result drawn")
                self.assertNotEqual(shots[1], shots[2], "the notice drawn")
            finally:
                d.quit()
                shutil.rmtree(profile, ignore_errors=True)
        for png in sorted(out.glob("*.png")):
            print(f"screenshot {png}")


def ubuntu_like() -> bool:
    """Ubuntu or a distribution built on it, by ID or ID_LIKE in os-release."""
    try:
        with open("/etc/os-release", encoding="utf-8") as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    except OSError:
        return False
    names = f"{fields.get('ID', '')} {fields.get('ID_LIKE', '')}".replace('"', "").split()
    return "ubuntu" in names


class RowLoader(unittest.TestLoader):
    """Loads the rows --rows asks for: all, only those that inject axe-core, or all others."""

    def getTestCaseNames(self, testCaseClass):
        names = super().getTestCaseNames(testCaseClass)
        if ARGS.rows == "all":
            return names
        return [name for name in names if (name == AXE_ROWS) == (ARGS.rows == "axe")]


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True)
    parser.add_argument("--trip-rows", required=True, help="web_core_tables, which prints the trip rows")
    parser.add_argument("--site", help="the site folder (build_page.py --site); by default the "
                        "folder site beside the page")
    parser.add_argument("--wasm", help="the page's module, from which the tests of a new version "
                        "build sites of their own; by default web/poezdka.wasm beside the page")
    parser.add_argument("--screenshots")
    parser.add_argument("--rows", choices=("all", "axe", "others"), default="all",
                        help="the rows that need axe-core, the others, or all")
    parser.add_argument("--npm", default=str(pathlib.Path(__file__).resolve().parent / "npm"),
                        help="the npm folder that holds axe-core (default: tests/web/npm)")
    parser.add_argument("--engine", choices=sorted(ENGINES), default="chromium")
    ARGS, rest = parser.parse_known_args()
    if ARGS.rows == "axe" and axe_missing():
        if in_ci():
            print(f"FAIL: {axe_missing()} (CI is set: a row that should run may not be skipped)")
            sys.exit(1)
        print(f"SKIPPED: {axe_missing()}")
        sys.exit(77)
    ARGS.site = ARGS.site or str(pathlib.Path(ARGS.page).resolve().parent / "site")
    ARGS.wasm = ARGS.wasm or str(pathlib.Path(ARGS.page).resolve().parent / "web" / "poezdka.wasm")
    global ENGINE, X_SESSION
    ENGINE = ARGS.engine
    # Debian packages Chromium and its driver as programs (scripts/setup installs them there);
    # Ubuntu ships them only as snaps, which neither a container nor a build machine runs.
    for program, package in ENGINES[ENGINE].items():
        if shutil.which(program) is None:
            if ENGINE != "chromium":
                print(f"SKIPPED: {program} is not installed (package {package})")
                sys.exit(77)
            if ubuntu_like():
                print(f"SKIPPED: {program} is not installed (Ubuntu has it only as a snap)")
                sys.exit(77)
            print(f"FAIL: {program} is not installed (packages chromium and chromium-driver)")
            sys.exit(1)
    if ENGINE == "webkit" and webkit_browser_missing():
        print(f"SKIPPED: the test's WebKit browser needs package {webkit_browser_missing()}")
        sys.exit(77)
    if ENGINE == "chromium":
        failure = browser_start_failure()
        if failure:
            print(f"FAIL: {failure}")
            sys.exit(1)
    if ENGINE == "webkit":
        with XSession(accessibility=False) as X_SESSION:
            run = unittest.main(argv=[sys.argv[0], *rest], verbosity=2, exit=False,
                                testLoader=RowLoader())
        sys.exit(0 if run.result.wasSuccessful() else 1)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2, testLoader=RowLoader())


if __name__ == "__main__":
    main()
