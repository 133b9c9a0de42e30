#!/usr/bin/env python3
"""Builds the self-contained page: the template with the style, the script, the core (wasm,
as base64) and the font (WOFF2, as base64) inlined, so that the one file works from disk,
offline and from any static host. With --site, also the site folder for a static host: the same
page with the font as a file of its own, the web app manifest with its icons, the favicon and the
service worker that keeps the whole site for offline use.

    build_page.py --wasm poezdka.wasm [--font PoezdkaSans.woff2] --out poezdka.html
                  [--site site --icons data/icons]
                  [--window src/gorid/gorid.cpp] [--application src/app/main.cpp]

The window's texts (its title, the captions, the notice, the application title of the message
boxes) are taken from the desktop's sources, where they are written once: each @TEXT name@ of
the template becomes the text that the window gives the control of that name, and the manifest
names the site by the application title.
"""
import argparse
import base64
import hashlib
import html
import json
import pathlib
import re
import struct
import subprocess
import urllib.parse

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
    "fonts-liberation2) cut to the characters of the page, SIL Open Font License 1.1, which "
    "allows embedding it in a document; see https://openfontlicense.org"
)
# The window's face colour: the background of the page, of the splash screen and of the
# maskable icon.
FACE = "#f0f0f0"
ICONS = {  # the site's file: the committed icon and what the manifest says of it
    "poezdka-192.png": {"sizes": "192x192", "purpose": "any"},
    "poezdka-512.png": {"sizes": "512x512", "purpose": "any"},
    "poezdka-maskable-512.png": {"sizes": "512x512", "purpose": "maskable"},
}
FAVICON_SIZES = (16, 32, 48)
FONT_FILE = "PoezdkaSans.woff2"
SITE_HEAD = (
    f'<meta name="theme-color" content="{FACE}">\n'
    '<link rel="apple-touch-icon" href="poezdka-192.png">'
)
MANIFEST_FILE = "manifest.webmanifest"


def font_element(attributes: str, text: str = "") -> str:
    # A data block that the page's script turns into the font face once the window is painted.
    return f'<script id="Font" {attributes}>{text}</script>'


# The raw text of the style and script elements, where a character reference is not read.
RAW_TEXT = re.compile(r"<(script|style)\b[^>]*>.*?</\1>", re.S)


def ascii_only(text: str) -> str:
    """The page with every character beyond ASCII written as a character reference:
    "<title>Поездка</title>" -> "<title>&#1055;&#1086;...</title>". The browser then holds the
    whole file as one-byte text, which it decodes and scans before the first paint several times
    quicker than the two-byte text a single Russian letter makes of all of it. The style and the
    scripts, where a reference would be read as it stands, must be ASCII already."""
    for match in RAW_TEXT.finditer(text):
        if not match.group(0).isascii():
            odd = next(c for c in match.group(0) if not c.isascii())
            raise SystemExit(f"build_page: a {match.group(1)} element holds {odd!r}; "
                             "write it in ASCII")
    return re.sub(r"[^\x00-\x7f]", lambda c: f"&#{ord(c.group(0))};", text)


# The page's elements that the browser runs or applies, by their kind and text: a plain or module
# script, a style. The data blocks (the core, the font) are neither.
RUN_OR_APPLIED = re.compile(r'<(script|style)(?: type="module")?>(.*?)</\1>', re.S)
DATA_BLOCK = re.compile(r'<script\b[^>]*\btype="(?:application/wasm|font/woff2)')


def policy(text: str, sources: dict) -> str:
    """The page's Content-Security-Policy: nothing runs and nothing is applied but what the page
    holds, its scripts and styles by the SHA-256 of their text; WebAssembly compiles; where the
    browser has Trusted Types, no text becomes markup or script and no address a script's but
    through the page's named policies; and each kind of fetch reaches only what sources gives
    it, e.g. {"connect-src": "data:"} (the script fetches data URLs alone), {"trusted-types":
    "'none'"} (no policy at all). Any other script or style element stops the build: the policy
    would block it."""
    hashes = {"script": [], "style": []}
    for kind, body in RUN_OR_APPLIED.findall(text):
        digest = base64.b64encode(hashlib.sha256(body.encode("utf-8")).digest()).decode("ascii")
        hashes[kind].append(f"'sha256-{digest}'")
    if len(RAW_TEXT.findall(text)) != len(hashes["script"]) + len(hashes["style"]) + len(
            DATA_BLOCK.findall(text)):
        raise SystemExit("build_page: a script or style element that the policy would block")
    sources = dict(sources)
    directives = {
        "default-src": "'none'",
        "script-src": " ".join([*dict.fromkeys(hashes["script"]),
                                *sources.pop("script-src", "").split(), "'wasm-unsafe-eval'"]),
        "style-src": " ".join(dict.fromkeys(hashes["style"])),
        **sources,
        "object-src": "'none'",
        "base-uri": "'none'",
        "form-action": "'none'",
        "require-trusted-types-for": "'script'",
    }
    return "; ".join(f"{name} {value}" for name, value in directives.items())


# What the one-file page fetches: its core and its font, data URLs; its favicon, a data URL too.
ONE_FILE_SOURCES = {"connect-src": "data:", "font-src": "data:", "img-src": "data:",
                    "trusted-types": "'none'"}
# What the site fetches: its core, a data URL; its own files (the font, the manifest and its
# icons, the service worker); the favicon as a data URL; the service worker is made a script
# address by a policy of its own.
SITE_SOURCES = {"connect-src": "'self' data:", "font-src": "'self'", "img-src": "'self' data:",
                "manifest-src": "'self'", "worker-src": "'self'", "trusted-types": "poezdka-worker"}


def script(*names: str) -> str:
    """The text of the page's scripts of those names, one after the other."""
    text = "\n".join((HERE / name).read_text(encoding="utf-8").strip() for name in names)
    if "</script" in text.lower():
        raise SystemExit(f"build_page: {', '.join(names)} hold </script, which would end it early")
    return text


# The page's module: the core's interface, the fields' undo history, then the window.
MODULE = ("core.js", "field_history.js", "app.js")

def core_element(wasm: bytes) -> str:
    """The core as the page's data element, its bytes as base64 (b"\\0asm\\1" -> "AGFzbQE"),
    which the browser decodes at once (Uint8Array.fromBase64: 1.1 ms, CPU throttled 4x) where a
    fetch of the same bytes as a data URL answered 7 ms after it started. Percent-encoded they
    would gzip to 8.2 KB instead of 8.7 KB, which a phone's network carries in 2.5 ms."""
    text = base64.b64encode(wasm).decode("ascii")
    return f'<script type="application/wasm;base64" id="Core">{text}</script>'


def page(wasm_element: str, font: str, script_element: str, icon: pathlib.Path, site_head: str,
         texts: dict, sources: dict, style=lambda text: text, plain=lambda text: text) -> str:
    # style, plain: what becomes of each style sheet's and each plain script's text (minified on
    # the site).
    # The star as the favicon, a data URL: the <svg> element alone, quoted with "'".
    svg = icon.read_text(encoding="utf-8")
    svg = " ".join(svg[svg.index("<svg"):].split()).replace('"', "'")
    parts = {
        "@LICENCE@": LICENCE,
        "@ICON@": "data:image/svg+xml," + urllib.parse.quote(svg, safe=" =:/'.,"),
        "@SITE_HEAD@": site_head,
        "@FONT@": font,
        "@STYLE@": style((HERE / "style.css").read_text(encoding="utf-8").strip()),
        "@LATER_STYLE@": style((HERE / "later.css").read_text(encoding="utf-8").strip()),
        "@CORE@": wasm_element,
        "@FIRST_PAINT@": plain(script("first_paint.js")),
        "@SCRIPT@": script_element,
    }
    text = (HERE / "index.html").read_text(encoding="utf-8")
    for marker, part in parts.items():
        if marker not in text:
            raise SystemExit(f"build_page: {marker} missing from the template")
        text = text.replace(marker, part)
    text = ascii_only(put_texts(text, texts))
    return text.replace("@POLICY@", html.escape(policy(text, sources), quote=False))


def favicon(pngs: list[bytes]) -> bytes:
    """An ICO file holding the PNG images as they are (each 256 pixels or less, square)."""
    out = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    for png in pngs:
        width, height = struct.unpack(">II", png[16:24])
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    return out + b"".join(pngs)


def write(path: pathlib.Path, data: bytes) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    tmp = path.with_name(path.name + ".tmp")
    tmp.write_bytes(data)
    tmp.replace(path)


MAP_FILE = "poezdka.js.map"
INLINE_MAP = "//# sourceMappingURL=data:application/json;base64,"


def esbuild_output(esbuild: str, text: str, *options: str) -> str:
    """What esbuild makes of the text with the options given, warnings only on its error output."""
    return subprocess.run([esbuild, *options, "--log-level=warning"], input=text,
                          capture_output=True, text=True, check=True).stdout


def minified_style(text: str, esbuild: str) -> str:
    """A style sheet without comments and blanks (esbuild): 3.9 KB instead of 6.9 KB for the
    window's, 1.4 KB gzipped instead of 2.5 KB."""
    return esbuild_output(esbuild, text, "--loader=css", "--minify").strip()


def minified_plain(text: str, esbuild: str) -> str:
    """A plain script without comments and blanks (esbuild), its top-level names kept, as other
    scripts of the page use them: 0.3 KB gzipped instead of 0.9 KB for the first-paint script."""
    return esbuild_output(esbuild, text, "--minify", "--target=esnext").strip()


def minified(text: str, esbuild: str) -> tuple[str, bytes]:
    """The module's text without comments and blanks, its local names shortened (esbuild), and
    the source map that leads a debugger from it to the text as written, which the map holds: the
    text ending in a comment that names MAP_FILE, and the map's bytes."""
    output = esbuild_output(esbuild, text, "--minify", "--format=esm", "--target=esnext",
                            "--sourcefile=poezdka.js", "--sourcemap=inline")
    code, _, source_map = output.rstrip().rpartition("\n")
    if not source_map.startswith(INLINE_MAP):
        raise SystemExit("build_page: esbuild wrote no source map")
    source_map = json.loads(base64.b64decode(source_map[len(INLINE_MAP):]))
    return (f"{code}\n//# sourceMappingURL={MAP_FILE}",
            json.dumps({"file": "index.html", **source_map}, separators=(",", ":")).encode("utf-8"))


def module_element(text: str) -> str:
    return f'<script type="module">\n{text}\n</script>'


def site(folder: pathlib.Path, wasm: pathlib.Path, font: pathlib.Path | None,
         icons: pathlib.Path, texts: dict, esbuild: str | None) -> None:
    # The page holds its script and its core, as the one-file page does: on a phone's network a
    # file of their own would cost a round trip after the page (150 ms) for what the page's own
    # response brings in a tenth of that. The font is a file of its own, fetched once the window
    # is usable; the manifest is named by the site's start once the window is painted.
    font_file = font_element(f'type="font/woff2" data-src="{FONT_FILE}"') if font else ""
    start = script("site.js").replace("@MANIFEST_FILE@", MANIFEST_FILE)
    # Minified, the module is 5.1 KB gzipped instead of 11.0 KB, and quicker to parse.
    module, source_map = minified(script(*MODULE), esbuild) if esbuild else (script(*MODULE), None)
    style = (lambda text: minified_style(text, esbuild)) if esbuild else (lambda text: text)
    plain = (lambda text: minified_plain(text, esbuild)) if esbuild else (lambda text: text)
    start = f"<script>\n{plain(start)}\n</script>\n{module_element(module)}"
    files = {
        "index.html": page(core_element(wasm.read_bytes()), font_file, start,
                           icons / "poezdka.svg", SITE_HEAD, texts, SITE_SOURCES,
                           style, plain).encode("utf-8"),
        "favicon.ico": favicon([(icons / f"poezdka-{n}.png").read_bytes() for n in FAVICON_SIZES]),
        "poezdka.svg": (icons / "poezdka.svg").read_bytes(),
    }
    if font:
        files[FONT_FILE] = font.read_bytes()
    if source_map:
        files[MAP_FILE] = source_map
    for name in ICONS:
        files[name] = (icons / name).read_bytes()
    manifest = {
        "name": texts["Application"],
        "short_name": "Поездка",
        "description": "Стоимость поездки на автомобиле и литры топлива",
        "lang": "ru",
        "dir": "ltr",
        "start_url": "./",
        "scope": "./",
        "id": "./",
        "display": "standalone",
        "background_color": FACE,
        "theme_color": FACE,
        "icons": [{"src": name, "type": "image/png", **about} for name, about in ICONS.items()],
    }
    files[MANIFEST_FILE] = (json.dumps(manifest, ensure_ascii=False, indent=2)
                                     + "\n").encode("utf-8")
    version = hashlib.sha256()
    for name in sorted(files):
        version.update(name.encode("utf-8") + b"\0" + files[name] + b"\0")
    # The source map is for a debugger, which reads it online.
    cached = ["./", *sorted(name for name in files if name != MAP_FILE)]
    worker = (HERE / "sw.js").read_text(encoding="utf-8")
    worker = worker.replace("@VERSION@", version.hexdigest()[:16]).replace(
        "@FILES@", json.dumps(cached))
    files["sw.js"] = worker.encode("utf-8")
    for name, data in files.items():
        write(folder / name, data)
    # What an earlier build wrote and this one does not would still be served.
    for stale in folder.iterdir():
        if stale.name not in files:
            stale.unlink()


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wasm", required=True, type=pathlib.Path)
    parser.add_argument("--font", type=pathlib.Path, help="WOFF2 font; left out when not given")
    parser.add_argument("--out", required=True, type=pathlib.Path)
    parser.add_argument("--site", type=pathlib.Path, help="the site folder; none when not given")
    parser.add_argument("--icons", type=pathlib.Path,
                        default=ROOT / "data" / "icons")
    parser.add_argument("--window", type=pathlib.Path, default=ROOT / "src/gorid/gorid.cpp")
    parser.add_argument("--application", type=pathlib.Path, default=ROOT / "src/app/main.cpp")
    parser.add_argument("--esbuild", help="esbuild, which minifies the site's script (with a "
                        "source map beside it); left as written when not given")
    args = parser.parse_args()
    texts = {**texts_of(args.window, WINDOW_TEXTS), **texts_of(args.application, APPLICATION_TEXTS)}

    font = ""
    if args.font:
        font = font_element('type="font/woff2;base64"',
                            base64.b64encode(args.font.read_bytes()).decode("ascii"))
    one_file = page(core_element(args.wasm.read_bytes()), font, module_element(script(*MODULE)),
                    args.icons / "poezdka.svg", "", texts, ONE_FILE_SOURCES)
    write(args.out, one_file.encode("utf-8"))
    if args.site:
        site(args.site, args.wasm, args.font, args.icons, texts, args.esbuild)


if __name__ == "__main__":
    main()
