#!/usr/bin/env python3
"""Builds the self-contained page: the template with the style, the script, the core (wasm, as
base64) and the font (WOFF2, as a data URL) inlined, so that the one file works from disk, offline
and from any static host.

    build_page.py --wasm poezdka.wasm [--font LiberationSans-Regular.woff2] --out poezdka.html
                  [--window src/gorid/gorid.cpp] [--application src/app/main.cpp]

The window's texts (its title, the captions, the notice, the application title of the message
boxes) are taken from the desktop's sources, where they are written once: each @TEXT name@ of
the template becomes the text that the window gives the control of that name.
"""
import argparse
import base64
import html
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent / "page"
ROOT = HERE.parent.parent

# A string literal as the window's sources write their texts: no escapes, no quotes inside.
LITERAL = r'QStringLiteral\("([^"\\]*)"\)'
WINDOW_TEXTS = [
    (re.compile(r"\b(\w+)->set(?:Caption|Text)\(" + LITERAL + r"\)"), None),
    (re.compile(r"\bsetWindowTitle\(" + LITERAL + r"\)"), "Form1"),
    (re.compile(r"\bshowMessage\(" + LITERAL + r"\)"), "Notice"),
]
APPLICATION_TEXTS = [(re.compile(r"\.setTitle\(" + LITERAL + r"\)"), "Application")]


def texts_of(source: pathlib.Path, patterns) -> dict:
    """The texts a source gives, by the name of what shows them."""
    code = source.read_text(encoding="utf-8")
    texts = {}
    for pattern, name in patterns:
        for match in pattern.finditer(code):
            key, text = (name, match.group(1)) if name else match.groups()
            if texts.setdefault(key, text) != text:
                raise SystemExit(f"build_page: {source} gives {key} two texts")
    return texts


def put_texts(page: str, texts: dict) -> str:
    """Every @TEXT name@ replaced by that text; a name without a text, or a text that the page
    never shows, stops the build."""
    used = set()

    def text(match):
        name = match.group(1)
        if name not in texts:
            raise SystemExit(f"build_page: the window has no text for {name}")
        used.add(name)
        return html.escape(texts[name])

    page = re.sub(r"@TEXT (\w+)@", text, page)
    if unused := sorted(set(texts) - used):
        raise SystemExit(f"build_page: the page shows no {', '.join(unused)}")
    return page

LICENCE = (
    "Poezdka v gorod, MIT licence. The embedded font is Liberation Sans (Debian package "
    "fonts-liberation2), SIL Open Font License 1.1, which allows embedding it in a document; "
    "see https://openfontlicense.org"
)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--wasm", required=True, type=pathlib.Path)
    parser.add_argument("--font", type=pathlib.Path, help="WOFF2 font; left out when not given")
    parser.add_argument("--out", required=True, type=pathlib.Path)
    parser.add_argument("--window", type=pathlib.Path, default=ROOT / "src/gorid/gorid.cpp")
    parser.add_argument("--application", type=pathlib.Path, default=ROOT / "src/app/main.cpp")
    args = parser.parse_args()

    font_face = ""
    if args.font:
        data = base64.b64encode(args.font.read_bytes()).decode("ascii")
        font_face = (
            '@font-face { font-family: "Poezdka Sans"; font-display: block; '
            f'src: url(data:font/woff2;base64,{data}) format("woff2"); }}'
        )
    parts = {
        "@LICENCE@": LICENCE,
        "@FONT_FACE@": font_face,
        "@STYLE@": (HERE / "style.css").read_text(encoding="utf-8").strip(),
        "@CORE@": base64.b64encode(args.wasm.read_bytes()).decode("ascii"),
        "@SCRIPT@": "\n".join((HERE / name).read_text(encoding="utf-8").strip()
                               for name in ("core.js", "app.js")),
    }
    page = (HERE / "index.html").read_text(encoding="utf-8")
    for marker, text in parts.items():
        if marker not in page:
            raise SystemExit(f"build_page: {marker} missing from the template")
        page = page.replace(marker, text)
    page = put_texts(page, {**texts_of(args.window, WINDOW_TEXTS),
                            **texts_of(args.application, APPLICATION_TEXTS)})
    args.out.parent.mkdir(parents=True, exist_ok=True)
    tmp = args.out.with_suffix(".tmp")
    tmp.write_text(page, encoding="utf-8")
    tmp.replace(args.out)


if __name__ == "__main__":
    main()
