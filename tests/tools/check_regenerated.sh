#!/usr/bin/env bash
# Runs a generator of the tree into a temporary directory and compares what it writes with the
# committed files it made: a generator that no longer gives the committed file (or a committed
# file edited by hand) fails, the difference shown.
#   check_regenerated.sh SOURCE_DIR powers-of-ten PYTHON   tools/gen_powers_of_ten.py
#   check_regenerated.sh SOURCE_DIR icons                  tools/render_icons.sh
# The icons are compared by their pixels and PNG format where the bytes differ, since another
# libpng or zlib may encode the same image in other bytes. They are made with Debian 12's
# rsvg-convert and ImageMagick; other versions antialias the edges otherwise, so where those
# differ from the committed icons the check is reported skipped (exit 77), not failed.
set -euo pipefail
src=$1
what=$2
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

case $what in
powers-of-ten)
  python=$3
  "$python" "$src/tools/gen_powers_of_ten.py" "$tmp/powers_of_ten.h"
  diff -u "$src/src/calc/powers_of_ten.h" "$tmp/powers_of_ten.h" ||
    fail "tools/gen_powers_of_ten.py no longer writes src/calc/powers_of_ten.h (- committed, + written)"
  echo "tools/gen_powers_of_ten.py writes src/calc/powers_of_ten.h as committed"
  ;;
icons)
  for tool in rsvg-convert convert identify; do
    command -v "$tool" >/dev/null || fail "$tool not found (packages librsvg2-bin, imagemagick)"
  done
  "$src/tools/render_icons.sh" "$tmp"
  tools="rsvg-convert $(rsvg-convert --version | awk '{ print $NF }'), ImageMagick $(convert -version |
    awk 'NR == 1 { print $3 }')"
  made_with='^rsvg-convert 2\.54\.[0-9]+, ImageMagick 6\.9\.11-[0-9]+$'
  # Where the tools are those the icons are made with, a difference is a failure.
  other_tools() {
    if grep -Eq "$made_with" <<<"$tools"; then
      return 0
    fi
    skip "$*; the committed icons are made with Debian 12's rsvg-convert 2.54 and" \
      "ImageMagick 6.9.11, this is $tools"
  }
  format() { identify -format '%wx%h %[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig]' "$1"; }
  for size in 16 32 48 192 512 maskable-512; do
    committed=$src/data/icons/poezdka-$size.png
    written=$tmp/poezdka-$size.png
    if cmp -s "$committed" "$written"; then
      echo "poezdka-$size.png: the same bytes"
      continue
    fi
    [ "$(format "$committed")" = "$(format "$written")" ] ||
      fail "poezdka-$size.png: committed $(format "$committed"), written $(format "$written")" \
        "(size, PNG colour type, bit depth)"
    differing=$(compare -metric AE "$committed" "$written" null: 2>&1) || true
    if [ "$differing" != 0 ]; then
      other_tools "poezdka-$size.png: $differing pixels differ"
      fail "poezdka-$size.png: $differing pixels differ from what tools/render_icons.sh writes"
    fi
    echo "poezdka-$size.png: the same pixels and format, other bytes"
  done
  echo "tools/render_icons.sh writes data/icons/poezdka-{16,32,48}.png as committed"
  ;;
*)
  echo "usage: check_regenerated.sh SOURCE_DIR powers-of-ten PYTHON | icons" >&2
  exit 2
  ;;
esac
