#!/usr/bin/env python3
"""Builds the self-contained page: the template with the style, the script, the core (wasm, as
base64) and the font (WOFF2, as a data URL) inlined, so that the one file works from disk, offline
and from any static host.

    build_page.py --wasm poezdka.wasm [--font LiberationSans-Regular.woff2] --out poezdka.html
"""
import argparse
import base64
import pathlib

HERE = pathlib.Path(__file__).resolve().parent / "page"

LICENCE = (
    "Poezdka v gorod, MIT licence. The embedded font is Liberation Sans (Debian package "
    "fonts-liberation2) cut to the characters of the page, SIL Open Font License 1.1, which "
    "allows embedding it in a document; see https://openfontlicense.org"
)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--wasm", required=True, type=pathlib.Path)
    parser.add_argument("--font", type=pathlib.Path, help="WOFF2 font; left out when not given")
    parser.add_argument("--out", required=True, type=pathlib.Path)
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
    args.out.parent.mkdir(parents=True, exist_ok=True)
    tmp = args.out.with_suffix(".tmp")
    tmp.write_text(page, encoding="utf-8")
    tmp.replace(args.out)


if __name__ == "__main__":
    main()
