"""Firefox driven through its built-in WebDriver BiDi (Debian has no geckodriver), with the few
calls of selenium's driver that the browser test makes: scripts, navigation, elements, key and
pointer actions (ActionChains works on it unchanged), screenshots and the viewport.

    driver = FirefoxBiDi(profile, prefs={"intl.accept_languages": "ru-RU"})
    driver.get("file:///tmp/page.html")
    driver.execute_script("return document.title")          # 'Поездка в город'
    ActionChains(driver).send_keys("120", Keys.ENTER).perform()
    driver.quit()
"""
import base64
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import threading

from selenium.common.exceptions import JavascriptException, WebDriverException
from selenium.webdriver.remote.command import Command
from selenium.webdriver.remote.webelement import WebElement

# What a test profile turns off: first-run pages, updates, telemetry and other network calls.
QUIET_PREFS = {
    "app.update.disabledForTesting": True,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.normandy.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "services.settings.server": "http://127.0.0.1:1/",
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "extensions.update.enabled": False,
    "browser.safebrowsing.update.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "remote.prefs.recommended": True,
}
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"


def write_prefs(profile, prefs=None):
    """Writes the profile folder's user.js: QUIET_PREFS and the preferences given on top, which
    Firefox reads as it starts.

        write_prefs(profile, {"intl.accept_languages": "ru-RU"})
        # user.js: user_pref("app.update.disabledForTesting", true); ...
        #          user_pref("intl.accept_languages", "ru-RU");
    """
    with open(os.path.join(profile, "user.js"), "w", encoding="utf-8") as f:
        for name, value in {**QUIET_PREFS, **(prefs or {})}.items():
            f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")


class WebSocket:
    """A text-message WebSocket client (RFC 6455), enough for one local BiDi session."""

    def __init__(self, host, port, path, timeout):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        self.buffer = b""
        head = self.read_until(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise WebDriverException(f"no WebSocket at {path}: {head[:200]!r}")

    def read_until(self, end):
        while end not in self.buffer:
            self.fill()
        head, self.buffer = self.buffer.split(end, 1)
        return head

    def fill(self):
        chunk = self.sock.recv(1 << 16)
        if not chunk:
            raise WebDriverException("Firefox closed the connection")
        self.buffer += chunk

    def read(self, count):
        while len(self.buffer) < count:
            self.fill()
        out, self.buffer = self.buffer[:count], self.buffer[count:]
        return out

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        size = len(data)
        if size < 126:
            header = struct.pack(">BB", 0x81, 0x80 | size)
        elif size < 1 << 16:
            header = struct.pack(">BBH", 0x81, 0x80 | 126, size)
        else:
            header = struct.pack(">BBQ", 0x81, 0x80 | 127, size)
        # Masking a long text byte by byte takes seconds: as one big integer, at once.
        repeated = (mask * (size // 4 + 1))[:size]
        masked = (int.from_bytes(data, "big") ^ int.from_bytes(repeated, "big")).to_bytes(size, "big")
        self.sock.sendall(header + mask + masked)

    def receive(self):
        message = b""
        while True:
            first, second = self.read(2)
            size = second & 0x7F
            if size == 126:
                size = struct.unpack(">H", self.read(2))[0]
            elif size == 127:
                size = struct.unpack(">Q", self.read(8))[0]
            data = self.read(size)
            opcode = first & 0x0F
            if opcode == 8:
                raise WebDriverException("Firefox closed the connection")
            if opcode in (0, 1, 2):
                message += data
                if first & 0x80:
                    return message.decode()

    def close(self):
        self.sock.close()


class FirefoxElement(WebElement):
    """An element by its BiDi shared id; ActionChains takes it as a pointer's origin."""

    def click(self):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.parent).click(self).perform()

    @property
    def size(self):
        r = self.parent.execute_script("const r = arguments[0].getBoundingClientRect();"
                                       "return [r.width, r.height]", self)
        return {"width": r[0], "height": r[1]}

    @property
    def text(self):
        return self.parent.execute_script("return arguments[0].innerText", self)

    def is_displayed(self):
        return self.parent.execute_script("const e = arguments[0];"
                                          "return !!(e.offsetWidth || e.offsetHeight ||"
                                          "          e.getClientRects().length)", self)


class FirefoxBiDi:
    """Firefox ESR, headless, on a profile of its own (the folder given, emptied first); quit()
    ends it."""

    def __init__(self, profile, prefs=None, width=640, height=360, timeout=60):
        # An empty profile each time: Firefox writes the preferences it was given into the
        # profile as it closes, and a later start would have them too.
        shutil.rmtree(profile, ignore_errors=True)
        os.makedirs(profile)
        write_prefs(profile, prefs)
        binary = shutil.which("firefox-esr") or shutil.which("firefox")
        self.process = subprocess.Popen(
            [binary, "--headless", "--no-remote", "--profile", profile, "--remote-debugging-port",
             "0", "--window-size", f"{width},{height}", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        address = self.listening_address(timeout)
        self.ws = WebSocket(*address, "/session", timeout)
        self.next_id = 0
        self.send("session.new", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": True}}})
        # The window's first tab never has the focus (document.hasFocus() stays false, and no
        # focus event reaches the page); a tab opened now has it.
        first = self.send("browsingContext.getTree", {})["contexts"][0]["context"]
        self.context = self.send("browsingContext.create", {"type": "tab"})["context"]
        self.send("browsingContext.close", {"context": first})
        # The console's messages, for get_log().
        self.console = []
        self.send("session.subscribe", {"events": ["log.entryAdded"]})

    def listening_address(self, timeout):
        """Reads Firefox's own output until it names its WebDriver BiDi address; the rest of
        its output is drained in the background."""
        found = []
        done = threading.Event()

        def read():
            for line in self.process.stderr:
                if not found:
                    match = re.search(r"WebDriver BiDi listening on ws://([\d.]+):(\d+)", line)
                    if match:
                        found.append((match.group(1), int(match.group(2))))
                        done.set()
            done.set()

        threading.Thread(target=read, daemon=True).start()
        if not done.wait(timeout) or not found:
            self.process.kill()
            raise WebDriverException(f"Firefox named no WebDriver BiDi address within {timeout} s")
        return found[0]

    def send(self, method, params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            answer = json.loads(self.ws.receive())
            if answer.get("method") == "log.entryAdded":
                self.console.append(answer["params"].get("text") or "")
            if answer.get("id") != self.next_id:
                continue
            if answer.get("type") == "error":
                raise WebDriverException(f"{method}: {answer.get('error')}: {answer.get('message')}")
            return answer["result"]

    # --- values between Python and the page ------------------------------------------------------
    def local(self, value):
        if value is None:
            return {"type": "null"}
        if isinstance(value, bool):
            return {"type": "boolean", "value": value}
        if isinstance(value, (int, float)):
            return {"type": "number", "value": value}
        if isinstance(value, str):
            return {"type": "string", "value": value}
        if isinstance(value, WebElement):
            return {"sharedId": value.id}
        if isinstance(value, (list, tuple)):
            return {"type": "array", "value": [self.local(v) for v in value]}
        if isinstance(value, dict):
            return {"type": "object", "value": [[k, self.local(v)] for k, v in value.items()]}
        raise TypeError(f"no page value for {value!r}")

    def remote(self, value):
        kind = value["type"]
        if kind in ("undefined", "null"):
            return None
        if kind == "number":
            number = value["value"]
            return {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"),
                    "-Infinity": float("-inf")}.get(number, number) if isinstance(number, str) else number
        if kind in ("string", "boolean"):
            return value["value"]
        if kind in ("array", "set", "nodelist", "htmlcollection"):
            return [self.remote(v) for v in value.get("value", [])]
        if kind in ("object", "map"):
            return {k if isinstance(k, str) else self.remote(k): self.remote(v)
                    for k, v in value.get("value", [])}
        if kind == "node":
            return FirefoxElement(self, value["sharedId"])
        return None

    def call(self, declaration, args):
        result = self.send("script.callFunction", {
            "functionDeclaration": declaration, "arguments": [self.local(a) for a in args],
            "target": {"context": self.context}, "awaitPromise": True,
            "serializationOptions": {"maxObjectDepth": 8}})
        if result["type"] == "exception":
            details = result["exceptionDetails"]
            raise JavascriptException(details.get("text", "") or str(details))
        return self.remote(result["result"])

    # --- what the test calls --------------------------------------------------------------------
    def execute_script(self, script, *args):
        return self.call(f"function() {{ {script}\n }}", args)

    def execute_async_script(self, script, *args):
        return self.call("function(...args) { return new Promise((resolve) => {"
                         f"  (function() {{ {script}\n }}).apply(this, [...args, resolve]); }}) }}",
                         args)

    def execute(self, command, params=None):
        if command != Command.W3C_ACTIONS:
            raise WebDriverException(f"{command} is not driven here")
        actions = json.loads(json.dumps(params["actions"]))
        for device in actions:
            for action in device["actions"]:
                origin = action.get("origin")
                if isinstance(origin, dict) and ELEMENT_KEY in origin:
                    action["origin"] = {"type": "element", "element": {"sharedId": origin[ELEMENT_KEY]}}
        self.send("input.performActions", {"context": self.context, "actions": actions})
        return {"value": None}

    def get(self, url):
        self.send("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    @property
    def title(self):
        return self.execute_script("return document.title")

    @property
    def current_url(self):
        return self.execute_script("return location.href")

    def find_element(self, by, value):
        from selenium.webdriver.common.by import By
        selector = f"#{value}" if by == By.ID else value
        element = self.execute_script("return document.querySelector(arguments[0])", selector)
        if element is None:
            raise WebDriverException(f"no element {selector}")
        return element

    def add_preload_script(self, source):
        """The script runs in every page before the page's own."""
        self.send("script.addPreloadScript", {"functionDeclaration": f"() => {{ {source}\n }}"})

    def get_log(self, kind):
        """The console's messages since the last call, as selenium's driver gives them."""
        if kind != "browser":
            raise WebDriverException(f"no log {kind}")
        self.execute_script("return 0")  # reads what the console said up to here
        said, self.console = self.console, []
        return [{"message": text} for text in said]

    def set_viewport(self, width, height, scale=1):
        self.send("browsingContext.setViewport", {
            "context": self.context, "viewport": {"width": width, "height": height},
            "devicePixelRatio": scale})

    def save_screenshot(self, path):
        data = self.send("browsingContext.captureScreenshot", {"context": self.context})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def set_script_timeout(self, _):
        pass

    def set_page_load_timeout(self, _):
        pass

    def quit(self):
        try:
            self.send("browser.close", {})
        except (WebDriverException, OSError):
            pass
        self.ws.close()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stderr.close()
