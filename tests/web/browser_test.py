#!/usr/bin/env python3
"""The page in a real browser: Debian's Chromium, headless, driven by chromedriver with real key
and mouse events (python3-selenium).

    browser_test.py --page build/release/poezdka.html [--site build/release/site]
                    --trip-rows web_core_tables [--screenshots DIR] [unittest options, e.g. -k Road]

The trip rows come from the core's tests (web_core_tables --trip-rows); the site folder, served
on 127.0.0.1, is by default the one beside the page. Every wait has a
deadline; the browser and its throw-away profile are removed at the end, also on failure.
"""
import argparse
import functools
import http.server
import json
import os
import pathlib
import shutil
import subprocess
import sys
import struct
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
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

# axe-core from npm (tests/web/npm, installed by scripts/setup).
AXE = pathlib.Path(__file__).resolve().parent / "npm" / "node_modules" / "axe-core" / "axe.min.js"


def axe_violations(driver):
    """axe-core's violations on the page as it is now, in whatever layout and with whatever
    dialog open: [rule, impact, [selectors of the elements]] each."""
    if not driver.execute_script("return !!window.axe"):
        driver.execute_script("const s = document.createElement('script');"
                              "s.textContent = arguments[0]; document.head.append(s); s.remove()",
                              AXE.read_text(encoding="utf-8"))
    return driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, { resultTypes: ['violations'] }).then("
        "  (r) => done(r.violations.map((v) => [v.id, v.impact, v.nodes.map((n) => n.target.join(' '))])),"
        "  (e) => done([['axe failed', String(e), []]]));")


def start_browser(profile: str, scale: int = 1, extra_flags=()) -> webdriver.Chrome:
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
             "--window-size=640,360", f"--force-device-scale-factor={scale}", *extra_flags]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    for flag in flags:
        options.add_argument(flag)
    options.add_experimental_option("prefs", {"intl.accept_languages": "ru-RU"})
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_script_timeout(30)
    driver.set_page_load_timeout(30)
    return driver


class Page(unittest.TestCase):
    driver: webdriver.Chrome
    profile: str
    language = "ru-RU"

    @classmethod
    def setUpClass(cls):
        cls.profile = tempfile.mkdtemp(prefix="poezdka-chromium-")
        cls.driver = start_browser(cls.profile)
        cls.url = pathlib.Path(ARGS.page).resolve().as_uri()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)

    # --- the browser's settings -------------------------------------------------------------
    @classmethod
    def set_language(cls, language: str):
        """Changes the browser's languages as its settings page does (a languagechange event
        reaches every open page)."""
        d = cls.driver
        if cls.language == language:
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

    def test_enter_held_down_and_right_click(self):
        self.open("ru-RU")
        self.keys("120", Keys.TAB, "45,5", Keys.TAB, "8")
        self.el("Edit1").click()
        # Enter held: each automatic repeat moves one step; on the button each one presses it.
        enter = {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13,
                 "nativeVirtualKeyCode": 13, "text": "\r", "unmodifiedText": "\r"}
        steps = ["Edit2", "Edit3", "Button1"]
        for k, expected in enumerate(steps):
            self.driver.execute_cdp_cmd("Input.dispatchKeyEvent",
                                        {"type": "keyDown", "autoRepeat": k > 0, **enter})
            self.assertEqual(self.focused(), expected)
        self.assertEqual(self.text("Label4"), "")
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent",
                                    {"type": "keyDown", "autoRepeat": True, **enter})
        self.assertEqual(self.text("Label4"), f"{HEAD} и обратно обойдется в 873,6 руб.")
        self.js("document.getElementById('Label4').textContent = ''")
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent",
                                    {"type": "keyDown", "autoRepeat": True, **enter})
        self.assertEqual(self.text("Label4"), f"{HEAD} и обратно обойдется в 873,6 руб.")
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", **enter})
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
        self.driver.execute_cdp_cmd("Input.imeSetComposition",
                                    {"text": "4.5", "selectionStart": 3, "selectionEnd": 3})
        self.driver.execute_cdp_cmd("Input.insertText", {"text": "4.5"})
        self.assertEqual(self.value("Edit1"), "12,45")

    def test_long_paste_is_answered(self):
        self.open("ru-RU")
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        megabyte = "0" * (1 << 20) + "120,5"
        self.driver.execute_async_script(
            "navigator.clipboard.writeText(arguments[0]).then(arguments[1], arguments[1])", megabyte)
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
            d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                              {"width": 300, "height": 120, "deviceScaleFactor": 1, "mobile": False})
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
            d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    # --- accessibility ---------------------------------------------------------------------------
    def test_accessibility_tree(self):
        self.open("ru-RU")
        names = sorted(self.ax_name(n) for n in self.ax_nodes("textbox"))
        self.assertEqual(names, sorted(["Расстояние, км", "Цена бензина (руб/литр)",
                                        "Потребление бензина (литров на 100 км )"]))
        boxes = self.ax_nodes("checkbox")
        self.assertEqual([self.ax_name(n) for n in boxes], ["туда и обратно"])
        self.assertEqual(self.ax_property(boxes[0], "checked"), "true")
        self.assertEqual([self.ax_name(n) for n in self.ax_nodes("button")], ["Вычислить"])
        status = self.ax_nodes("status")
        self.assertEqual(len(status), 2)
        for n in status:
            self.assertEqual(self.ax_property(n, "live"), "polite")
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
        if not AXE.exists():
            self.skipTest(f"{AXE} missing: npm ci --prefix tests/web/npm (scripts/setup does)")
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


class Site(unittest.TestCase):
    """The site folder served over http: installable, offline after the first visit, a new
    version taken on the next visit; and the sentence shown without WebAssembly."""

    @classmethod
    def setUpClass(cls):
        cls.profile = tempfile.mkdtemp(prefix="poezdka-chromium-")
        cls.driver = start_browser(cls.profile)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def serve(self, folder=None):
        server = Server(folder or ARGS.site)
        self.addCleanup(server.stop)
        return server

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_for(self, condition, what, timeout=10):
        try:
            WebDriverWait(self.driver, timeout).until(lambda _: condition())
        except Exception:
            self.fail(f"not within {timeout} s: {what}")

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
        self.wait_for(lambda: self.js("return [...document.fonts].some((f) => "
                                      "f.family === 'Poezdka Sans' && f.status === 'loaded')"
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
        errors = self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
        self.assertEqual(errors["installabilityErrors"], [])
        manifest = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(manifest["errors"], [])
        self.assertEqual(manifest["url"], server.url + "manifest.webmanifest")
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
            self.driver.save_screenshot(str(out / "site-offline.png"))

    def test_new_version_replaces_the_cached_one(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="poezdka-site-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        shutil.copytree(ARGS.site, folder, dirs_exist_ok=True)
        server = self.serve(folder)
        self.open(server.url)
        [old] = self.wait_for_worker()
        # A new build: another page, so another version in the service worker.
        page = (folder / "index.html").read_text(encoding="utf-8")
        (folder / "index.html").write_text(page.replace("<head>", "<head><!-- next -->", 1),
                                           encoding="utf-8")
        worker = (folder / "sw.js").read_text(encoding="utf-8")
        self.assertIn(old, worker)
        (folder / "sw.js").write_text(worker.replace(old, "poezdka-next"), encoding="utf-8")
        next_version = lambda: self.js("return document.head.innerHTML.includes('<!-- next -->')")
        self.open(server.url)
        self.assertFalse(next_version(), "this visit is still answered from the old cache")
        self.wait_for(lambda: self.js("return caches.keys()") == ["poezdka-next"],
                      "the new cache replaces the old one")
        self.open(server.url)
        self.assertTrue(next_version(), "the visit after it gets the new version")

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

    def test_no_script(self):
        server = self.serve()
        self.driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
        try:
            self.driver.get(server.url + "index.html?no-script")
            self.wait_for(lambda: self.driver.find_element(By.ID, "NoCore").is_displayed(),
                          "the sentence without script")
            self.assertEqual(self.driver.find_element(By.ID, "NoCore").text, NO_CORE)
            self.assertFalse(self.driver.find_element(By.ID, "Form1").is_displayed())
        finally:
            self.driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": False})


class NoWebAssembly(unittest.TestCase):
    """A browser without WebAssembly (V8 run without its compilers has none): the one-file page
    and the served site show the sentence."""

    def test_sentence_in_place_of_the_window(self):
        profile = tempfile.mkdtemp(prefix="poezdka-chromium-")
        d = start_browser(profile, extra_flags=["--js-flags=--jitless"])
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
                d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                  {"width": 521, "height": 199, "deviceScaleFactor": 1, "mobile": False})
                out = pathlib.Path(ARGS.screenshots)
                out.mkdir(parents=True, exist_ok=True)
                d.save_screenshot(str(out / "no-webassembly.png"))
        finally:
            server.stop()
            d.quit()
            shutil.rmtree(profile, ignore_errors=True)


class Screenshots(unittest.TestCase):
    """The start and the result of one request at device scale 1 and 2 (PNG, to look at)."""

    def test_screenshots(self):
        if not ARGS.screenshots:
            self.skipTest("no --screenshots folder")
        out = pathlib.Path(ARGS.screenshots)
        out.mkdir(parents=True, exist_ok=True)
        for scale in (1, 2):
            profile = tempfile.mkdtemp(prefix="poezdka-chromium-")
            d = start_browser(profile, scale)
            try:
                d.get(pathlib.Path(ARGS.page).resolve().as_uri())
                WebDriverWait(d, 10).until(
                    lambda _: d.execute_script("return document.documentElement.dataset.ready"))
                self.assertEqual(d.execute_script("return devicePixelRatio"), scale)
                d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                  {"width": 521, "height": 199, "deviceScaleFactor": scale,
                                   "mobile": False})
                d.save_screenshot(str(out / f"start-scale{scale}.png"))
                ActionChains(d).send_keys("120", Keys.ENTER, "45.5", Keys.ENTER, "8", Keys.ENTER,
                                          Keys.ENTER).perform()
                d.save_screenshot(str(out / f"result-scale{scale}.png"))
                ActionChains(d).key_down(Keys.SHIFT).send_keys(Keys.TAB, Keys.TAB, Keys.TAB,
                                                               Keys.TAB).key_up(Keys.SHIFT).send_keys(
                    Keys.BACKSPACE, Keys.ENTER, Keys.ENTER, Keys.ENTER, Keys.ENTER).perform()
                d.save_screenshot(str(out / f"notice-scale{scale}.png"))
                size = d.execute_script("return [innerWidth, innerHeight]")
                self.assertEqual(size, [521, 199])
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


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True)
    parser.add_argument("--trip-rows", required=True, help="web_core_tables, which prints the trip rows")
    parser.add_argument("--site", help="the site folder (build_page.py --site); by default the "
                        "folder site beside the page")
    parser.add_argument("--screenshots")
    ARGS, rest = parser.parse_known_args()
    ARGS.site = ARGS.site or str(pathlib.Path(ARGS.page).resolve().parent / "site")
    # Debian packages Chromium and its driver as programs (scripts/setup installs them there);
    # Ubuntu ships them only as snaps, which neither a container nor a build machine runs.
    for program in ("chromium", "chromedriver"):
        if shutil.which(program) is None:
            if ubuntu_like():
                print(f"SKIPPED: {program} is not installed (Ubuntu has it only as a snap)")
                sys.exit(77)
            print(f"FAIL: {program} is not installed (packages chromium and chromium-driver)")
            sys.exit(1)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
