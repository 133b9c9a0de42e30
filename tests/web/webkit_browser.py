#!/usr/bin/env python3
"""A browser of the tests' own on WebKitGTK, for WebKitWebDriver to drive as it drives
MiniBrowser (its capability webkitgtk:browserOptions names Python as the binary, this file and
--automation as the first arguments; the driver tells it where to listen in the environment,
WEBKIT_INSPECTOR_SERVER, which WebKit reads itself). Unlike MiniBrowser it takes any of WebKit's
settings, the number ones too, and writes what the pages say on their console to a file:

    webkit_browser.py --automation [--profile DIR --console FILE] [--script FILE]
                      [--SETTING=VALUE ...]

    webkit_browser.py --automation --minimum-font-size=16 --default-font-size=20
    webkit_browser.py --automation --profile /tmp/p --console /tmp/p/console.txt

SETTING is a property of WebKitSettings (minimum-font-size, enable-javascript, ...); VALUE is
read as the property's type (a number, true or false, a text). The website data is kept in DIR,
else in memory only; with --console each console message is written to FILE as a line, e.g.
"<address>:1:1: CONSOLE SECURITY ERROR Refused to execute a script ..." or "CONSOLE LOG text"
(WebKit writes none for a session kept in memory: --console needs --profile). The script of
--script runs at the start of every document, in every frame, before the document's own. A web
view exists only when the driver asks for one; closing the last one ends the browser.
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402


def parsed_arguments(arguments):
    """The settings the arguments give, their values of the settings' own types, and the
    profile folder, the console file and the script file (None each where not given); raises
    ValueError for an argument it does not know, a value it cannot read, or a console without a
    profile.

    ["--automation", "--minimum-font-size=16", "--enable-javascript=false"]
        -> settings with minimum-font-size 16 and enable-javascript False, None, None, None"""
    settings = WebKit2.Settings()
    known = {p.name: p.value_type.name for p in settings.list_properties()}
    files = {"--profile": None, "--console": None, "--script": None}
    rest = list(arguments)
    while rest:
        argument = rest.pop(0)
        if argument == "--automation":
            continue
        if argument in files and rest:
            files[argument] = rest.pop(0)
            continue
        name, equals, text = argument.removeprefix("--").partition("=")
        kind = known.get(name)
        if not argument.startswith("--") or not equals or kind is None:
            raise ValueError(f"unknown argument {argument!r}")
        if kind == "gboolean" and text in ("true", "false"):
            value = text == "true"
        elif kind in ("guint", "gint"):
            value = int(text)
        elif kind == "gchararray":
            value = text
        else:
            raise ValueError(f"{name} takes no value {text!r} (of type {kind})")
        settings.set_property(name, value)
    profile, console, script = files.values()
    if console is not None:
        if profile is None:
            raise ValueError("--console needs --profile")
        settings.set_property("enable-write-console-messages-to-stdout", True)
    return settings, profile, console, script


class AutomationBrowser:
    """The web context open to automation, and one window for each web view the driver asks for."""

    def __init__(self, settings, profile, script):
        self.settings = settings
        self.views = []
        self.scripts = WebKit2.UserContentManager()
        if script is not None:
            with open(script, encoding="utf-8") as f:
                self.scripts.add_script(WebKit2.UserScript.new(
                    f.read(), WebKit2.UserContentInjectedFrames.ALL_FRAMES,
                    WebKit2.UserScriptInjectionTime.START, None, None))
        data = WebKit2.WebsiteDataManager.new_ephemeral() if profile is None else \
            WebKit2.WebsiteDataManager(base_data_directory=f"{profile}/data",
                                       base_cache_directory=f"{profile}/cache")
        self.context = WebKit2.WebContext.new_with_website_data_manager(data)
        self.context.set_automation_allowed(True)
        self.context.connect("automation-started", self.automation_started)

    def automation_started(self, _context, session):
        info = WebKit2.ApplicationInfo.new()
        info.set_name("MiniBrowser")
        info.set_version(WebKit2.get_major_version(), WebKit2.get_minor_version(),
                         WebKit2.get_micro_version())
        session.set_application_info(info)
        session.connect("create-web-view", self.create_web_view)

    def create_web_view(self, _session):
        view = WebKit2.WebView(web_context=self.context, settings=self.settings,
                               user_content_manager=self.scripts, is_controlled_by_automation=True)
        window = Gtk.Window(title="WebKit")
        window.set_default_size(1024, 768)
        window.add(view)
        view.connect("close", lambda _view: window.destroy())
        window.connect("destroy", lambda _window: self.closed(view))
        window.show_all()
        self.views.append(view)
        return view

    def closed(self, view):
        self.views.remove(view)
        if not self.views:
            Gtk.main_quit()


def main():
    try:
        settings, profile, console, script = parsed_arguments(sys.argv[1:])
    except ValueError as error:
        print(f"webkit_browser.py: {error}", file=sys.stderr)
        sys.exit(2)
    if console is not None:
        # The web processes, started later, inherit this standard error, where they write it.
        fd = os.open(console, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
        os.dup2(fd, 2)
        os.close(fd)
    Gtk.init(None)
    browser = AutomationBrowser(settings, profile, script)
    Gtk.main()
    del browser


if __name__ == "__main__":
    main()
