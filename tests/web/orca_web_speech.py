#!/usr/bin/python3
"""What Orca says to a user of the web page, in Chromium and in Firefox ESR.

Runs Debian's Orca (its default settings, the Russian locale, its speech written down:
tests/support/screen_reader.py) in a private X session with the accessibility bus, opens the
one-file page and the served site in a browser window (headful, its accessibility on) and types
with xdotool, real key events of the X server. Checks that each press of «Вычислить» (Enter,
Enter again with the same result, Space with the check box cleared) is followed by the key and
one utterance, the cost sentence and then the fuel sentence, each once, and nothing more before
Orca is idle; and that no other step (the page loading, the typing, the focus moving) says any
part of a result or Label5's caption.

    PYTHONPATH=tests/support /usr/bin/python3 tests/web/orca_web_speech.py \
        --page build/release/poezdka.html --site build/release/site [--engine chromium] [--runs 10]

A browser that is not installed makes its rows skipped, naming the package to install (the test
exits 77 when no row could run); so does an Orca other than version 43 (Debian 12's).
"""

import argparse
import contextlib
import functools
import json
import os
import pathlib
import shutil
import sys

import harness
from checks import Failure
from firefox_bidi import write_prefs
from screen_reader import ScreenReader, other_orca

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench" / "web"))
from static_server import served  # noqa: E402

COST = "Поездка в город  и обратно обойдется в 873,6 руб."
FUEL = "расход топлива составит  19,2 л."
COST_ONE_WAY = "Поездка в город обойдется в 436,8 руб."
FUEL_ONE_WAY = "расход топлива составит  9,6 л."
# What loading the page must not say: Label5's caption, and any part of a result.
UNPROMPTED = ("Расход топлива в литрах составит:", "обойдется", "расход топлива")
NEEDS = ("Xvfb", "dbus-daemon", "dbus-send", "openbox", "xprop", "xdotool",
         "/usr/share/dbus-1/services/org.a11y.Bus.service",
         "/usr/lib/python3/dist-packages/pyatspi", "/usr/lib/python3/dist-packages/orca")

# The road to the button, each step's words printed; then the presses, each checked word for
# word: how xdotool gives the input, the input, the step, what Orca says (None: not checked).
ROAD = [
    ("type", "120", "«120» typed into Edit1", None),
    ("key", "Return", "Enter moves the focus to Edit2", None),
    ("type", "45.5", "«45.5» typed into Edit2", None),
    ("key", "Return", "Enter moves the focus to Edit3", None),
    ("type", "8", "«8» typed into Edit3", None),
    ("key", "Return", "Enter moves the focus to Button1", None),
    ("key", "Return", "Enter on Button1: the two sentences", ["return", f"{COST} {FUEL}"]),
    ("key", "Return", "Enter on Button1 again: the same two sentences",
     ["return", f"{COST} {FUEL}"]),
    ("key", "shift+Tab", "Shift+Tab moves the focus to the check box", None),
    ("key", "space", "Space clears the check box", None),
    ("key", "Tab", "Tab moves the focus to Button1", None),
    ("key", "space", "Space on Button1: the one-way sentences",
     ["пробел", f"{COST_ONE_WAY} {FUEL_ONE_WAY}"]),
]

def chromium(profile, url):
    # Its own window speaks English where the Russian of its interface is not installed, and
    # would offer to translate the page.
    os.mkdir(os.path.join(profile, "Default"))
    with open(os.path.join(profile, "Default", "Preferences"), "w", encoding="utf-8") as f:
        json.dump({"translate": {"enabled": False}}, f)
    flags = ["--force-renderer-accessibility", "--no-first-run", "--disable-gpu",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--password-store=basic", "--accept-lang=ru-RU",
             "--disable-features=Translate,TranslateUI", f"--user-data-dir={profile}", "--lang=ru-RU",
             "--window-size=900,700", f"--app={url}"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    return [shutil.which("chromium"), *flags]


def firefox(profile, url):
    # A quiet test profile (no first-run pages, updates or network calls) in Russian.
    write_prefs(profile, {"intl.accept_languages": "ru-RU"})
    return [shutil.which("firefox-esr"), "--no-remote", "--profile", profile,
            "--window-size", "900,700", url]


# Each engine: its program, the Debian package that has it, its command line.
ENGINES = {
    "chromium": ("chromium", "chromium", chromium),
    "firefox": ("firefox-esr", "firefox-esr", firefox),
}


def road(session, orca, argv):
    with session.program(argv, GNOME_ACCESSIBILITY="1", ACCESSIBILITY_ENABLED="1"):
        unprompted(orca.heard(lambda: None, "the page loads", settle=lambda: loaded(orca)),
                   "the page loads")
        for kind, value, what, words in ROAD:
            options = ["--delay", "40"] if kind == "type" else []
            action = functools.partial(session.run, ["xdotool", kind, *options, value])
            if words is None:
                unprompted(orca.heard(action, what), what)
            else:
                orca.says(action, words, what)
    orca.idle()


def unprompted(said, what):
    for words in said:
        if any(u in words for u in UNPROMPTED):
            raise Failure(f"{what}: Orca said {words!r} unprompted; said {said}")


# Orca has said that the page is loaded or named the focused Edit1. It says both as a rule, but
# with the one-file page, whose Edit1 takes the focus while Orca takes in the new document, now
# and then only the first (Chromium) or only the second (Firefox).
def loaded(orca):
    return any(u.startswith(("Завершение загрузки", "Расстояние, км")) for u in orca.utterances())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, type=os.path.abspath)
    parser.add_argument("--site", required=True, type=os.path.abspath)
    parser.add_argument("--engine", choices=sorted(ENGINES), action="append")
    parser.add_argument("--target", choices=("page", "site"), action="append",
                        help="the one-file page or the served site (both unless given)")
    parser.add_argument("--runs", type=int, default=1, help="runs of each engine's rows")
    parser.add_argument("--timeout", type=int, default=None, help="seconds for the whole run")
    args = parser.parse_args()
    if why := other_orca():
        print(f"SKIPPED: {why}")
        return harness.SKIP
    engines = []
    for name in args.engine or sorted(ENGINES):
        program, package, _ = ENGINES[name]
        if shutil.which(program):
            engines.append(name)
        else:
            print(f"SKIPPED: {name}: {program} is not installed (Debian's package {package})")
    if not engines:
        return harness.SKIP

    def body(session, case):
        name, target = case.split(" ", 1)
        orca = ScreenReader(session)
        orca.start()
        profile = os.path.join(session.tmp, "profile")
        os.mkdir(profile)
        with contextlib.ExitStack() as stack:
            url = (stack.enter_context(served(args.site)) if target == "site"
                   else "file://" + args.page)
            road(session, orca, ENGINES[name][2](profile, url))

    cases = {f"{name} {target} #{run + 1}": {} for run in range(args.runs)
             for name in engines for target in args.target or ("page", "site")}
    timeout = args.timeout or 90 * len(cases)
    return harness.run(lambda s, c: body(s, c.rsplit(" #", 1)[0]), timeout=timeout,
                       skip_without=NEEDS, cases=cases)


if __name__ == "__main__":
    sys.exit(main())
