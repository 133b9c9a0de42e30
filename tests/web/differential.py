#!/usr/bin/env python3
"""The WebAssembly build of the core against the desktop build on the same requests.

Generates conversions, general forms, keystroke decisions, texts typed in one go and whole
presses (random and edge
texts, random bit patterns, every string of the parse corpus with "." and with ","), has both
builds of tests/web/answer.cpp answer them, and requires the answers to be the same bytes.
Prints the number of requests answered alike; on a difference, the first few requests with both
answers, and exit code 1.

    differential.py --desktop web_answer --node node --runner run_wasi.mjs --wasm answer.wasm
                    [--corpus parse-number-fxx-sample.tsv] [--count N] [--seed S]
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile
import time

SEPARATORS = [",", ".", "\u066b"]


def hexed(text: str) -> str:
    return text.encode("utf-8", "surrogatepass").hex() if text else "-"


def number_text(rng: random.Random, sep: str) -> str:
    """A text near the grammar of a number, sometimes just outside it."""
    parts = []
    if rng.random() < 0.2:
        parts.append(" " * rng.randint(1, 3))
    if rng.random() < 0.3:
        parts.append(rng.choice("+-"))
    digits = rng.choice([0, 1, 1, 2, 3, 4, 6, 10, 17, 19, 20, 25, 40])
    parts.append("".join(rng.choice("0123456789") for _ in range(digits)))
    if rng.random() < 0.6:
        parts.append(sep if rng.random() < 0.9 else rng.choice(SEPARATORS))
        parts.append("".join(rng.choice("0123456789") for _ in range(rng.choice([0, 1, 2, 3, 5, 9, 18, 30]))))
    if rng.random() < 0.35:
        parts.append(rng.choice("Ee"))
        if rng.random() < 0.5:
            parts.append(rng.choice("+-"))
        parts.append(str(rng.choice([0, 1, 2, 5, 9, 10, 99, 290, 300, 307, 308, 309, 320, 323,
                                     324, 325, 400, 499, 500, 999, 4931, 4932, 4933, 5000,
                                     rng.randint(0, 6000)])))
    if rng.random() < 0.2:
        parts.append(" " * rng.randint(1, 3))
    if rng.random() < 0.05:
        at = rng.randint(0, len(parts))
        parts.insert(at, rng.choice(["a", "а", "\t", "\u00a0", "x", "..", ",,", " ", "\u066b", "\x00"]))
    return "".join(parts)


def random_double(rng: random.Random) -> float:
    while True:
        kind = rng.random()
        if kind < 0.5:
            bits = rng.getrandbits(64)
            value = struct.unpack("<d", struct.pack("<Q", bits))[0]
        elif kind < 0.8:
            # Decimal halves at the fifth digit, where the 18-digit expansion decides.
            value = (rng.randint(10000, 99999) + 0.5) * 10.0 ** rng.randint(-320, 300)
            value = value if rng.random() < 0.5 else -value
        else:
            value = rng.choice([0.0, -0.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                                9999.5, 9999.4999, 0.0001, 0.000099995, 99.995, 45.555])
            value *= rng.choice([1, -1])
        if value == value and abs(value) != float("inf"):
            return value


def requests(rng: random.Random, count: int, corpus: list[str]):
    for text in corpus:
        yield f"C 46 {hexed(text)}"
        yield f"C 44 {hexed(text.replace('.', ','))}"
    for _ in range(count):
        kind = rng.random()
        sep = rng.choice(SEPARATORS)
        code = ord(sep)
        if kind < 0.35:
            yield f"C {code} {hexed(number_text(rng, sep))}"
        elif kind < 0.6:
            bits = struct.unpack("<Q", struct.pack("<d", random_double(rng)))[0]
            yield f"F {code} {bits:016X}"
        elif kind < 0.65:
            key = rng.choice([13, 13, 44, 46, 44, 46, 8, 10, 27, 3, 22, 24, ord("7"), ord("а"),
                              0x66B, rng.randint(1, 0x10FFFF)])
            if 0xD800 <= key <= 0xDFFF:
                key = 0x66B
            tag = rng.choice([1, 2, 3, 0, 4, -1])
            text = rng.choice(["", number_text(rng, sep), number_text(rng, ",")])
            # A separator that is not a Unicode scalar value now and then: taken as ".".
            if rng.random() < 0.02:
                code = rng.choice([0xD800, 0x110000, 0xFFFFFFFF])
            yield f"K {key} {tag} {code} {hexed(text)}"
        elif kind < 0.7:
            pieces = [".", ",", "7", "а", "\r", " ", sep, "\u066b", "\U0001F600",
                      chr(rng.randint(1, 0xD7FF))]
            typed = "".join(rng.choice(pieces) for _ in range(rng.randint(0, 12)))
            field = [rng.choice(["", number_text(rng, sep), number_text(rng, ",")]) for _ in range(3)]
            tag = rng.choice([1, 2, 3, 0, 4])
            yield f"Y {tag} {code} {' '.join(hexed(t) for t in field)} {hexed(typed)}"
        else:
            texts = [number_text(rng, sep) if rng.random() < 0.95 else "" for _ in range(3)]
            yield f"T {code} {rng.choice('01')} {' '.join(hexed(t) for t in texts)}"


def answer(command: list[str], request_path: str) -> tuple[list[str], float]:
    # Files, not pipes, on both ends: node's WASI writes to a non-blocking pipe can come short.
    answer_path = request_path + ".answers"
    start = time.monotonic()
    with open(request_path, "rb") as requests_in, open(answer_path, "wb") as answers_out:
        done = subprocess.run(command, stdin=requests_in, stdout=answers_out,
                              stderr=subprocess.PIPE, check=False)
    elapsed = time.monotonic() - start
    if done.returncode != 0:
        sys.stderr.write(done.stderr.decode(errors="replace"))
        raise SystemExit(f"differential: {command[0]} ended with {done.returncode}")
    with open(answer_path, encoding="ascii") as answers:
        return answers.read().splitlines(), elapsed


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--desktop", required=True)
    parser.add_argument("--node", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--wasm", required=True)
    parser.add_argument("--corpus")
    parser.add_argument("--count", type=int, default=int(os.environ.get("POEZDKA_WEB_DIFF_COUNT", 1000000)))
    parser.add_argument("--seed", type=int, default=20261224)
    args = parser.parse_args()

    corpus = []
    if args.corpus:
        with open(args.corpus, encoding="utf-8") as f:
            corpus = [line.rstrip("\n").split("\t", 1)[1] for line in f if "\t" in line]
    rng = random.Random(args.seed)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "requests")
        lines = list(requests(rng, args.count, corpus))
        with open(path, "w", encoding="ascii") as out:
            out.write("\n".join(lines) + "\n")
        desktop, desktop_time = answer([args.desktop], path)
        wasm, wasm_time = answer([args.node, "--experimental-wasi-unstable-preview1", "--no-warnings",
                                  args.runner, args.wasm], path)
    kinds = {}
    for line in lines:
        kinds[line[0]] = kinds.get(line[0], 0) + 1
    if len(desktop) != len(lines) or len(wasm) != len(lines):
        print(f"differential: {len(lines)} requests, {len(desktop)} desktop and {len(wasm)} wasm answers")
        return 1
    malformed = sum(1 for a in desktop if a == "?")
    differing = [i for i, (a, b) in enumerate(zip(desktop, wasm)) if a != b]
    for i in differing[:10]:
        print(f"DIFFERENT {lines[i][:200]}\n  desktop {desktop[i][:200]}\n  wasm    {wasm[i][:200]}")
    print(f"differential: {len(lines) - len(differing)} of {len(lines)} requests answered alike "
          f"(conversions {kinds.get('C', 0)}, general forms {kinds.get('F', 0)}, keystrokes "
          f"{kinds.get('K', 0)}, typed texts {kinds.get('Y', 0)}, presses {kinds.get('T', 0)}; corpus strings {len(corpus)} x 2); "
          f"desktop {desktop_time:.1f} s, wasm under node {wasm_time:.1f} s")
    if malformed:
        print(f"differential: {malformed} requests malformed")
        return 1
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
