#!/usr/bin/env bash
# Renders the window's icons from data/icons/poezdka.svg: 16 and 32 pixels as the 16-colour
# icons of a window (a palette of at most 15 colours and one fully transparent entry, 4 bits a
# pixel), 48 pixels in full colour for the desktop's menus; 192 and 512 pixels for the web
# edition's site, and a maskable 512-pixel variant: the star inside the middle 60 % of a square
# in the window's face colour, so that any mask a launcher cuts leaves the whole star.
#
#   tools/render_icons.sh        (rewrites data/icons/poezdka-{16,32,48,192,512,maskable-512}.png)
#   tools/render_icons.sh DIR    (writes them into DIR instead; the test compares them)
#
# 32 pixels: the antialiased rendering, its edge made opaque or transparent at half coverage and
# its colours reduced to the palette without dithering. 16 pixels: too small for the outline's
# shading, so the star's shape (a third covered counts) gets a one-pixel outline in the SVG's
# stroke colour round a fill in its fill colour.
set -euo pipefail
out=$(realpath "${1:-$(dirname "$0")/../data/icons}")
cd "$(dirname "$0")/.."
# shellcheck source=SCRIPTDIR/../scripts/lib/preamble.sh
source scripts/lib/preamble.sh
icons=data/icons
palette=(-define png:color-type=3 -define png:bit-depth=4 -strip)

rsvg-convert -w 48 -h 48 "$icons/poezdka.svg" -o "$out/poezdka-48.png"

rsvg-convert -w 32 -h 32 "$icons/poezdka.svg" -o "$tmp/32.png"
convert "$tmp/32.png" -channel A -threshold 50% +channel -dither None -colors 15 \
  "${palette[@]}" "PNG8:$out/poezdka-32.png"

rsvg-convert -w 16 -h 16 "$icons/poezdka.svg" -o "$tmp/16.png"
convert "$tmp/16.png" -alpha extract -threshold 35% "$tmp/shape.png"
convert "$tmp/shape.png" -morphology Erode Diamond:1 "$tmp/inside.png"
convert -size 16x16 xc:'#8a6d00' "$tmp/shape.png" -alpha off -compose CopyOpacity -composite \
  \( -size 16x16 xc:'#ffdd00' "$tmp/inside.png" -alpha off -compose CopyOpacity -composite \) \
  -compose Over -composite "${palette[@]}" "PNG8:$out/poezdka-16.png"

for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" "$icons/poezdka.svg" -o "$tmp/$size.png"
  convert "$tmp/$size.png" -strip "$out/poezdka-$size.png"
done
rsvg-convert -w 308 -h 308 "$icons/poezdka.svg" -o "$tmp/star.png"
convert -size 512x512 xc:'#f0f0f0' "$tmp/star.png" -gravity center -composite -strip \
  "$out/poezdka-maskable-512.png"
