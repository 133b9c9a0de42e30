#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, under /usr and under a second prefix, and checks
# that exactly the expected files land below the prefix with the right modes, that the icons
# are the star in each size, and that the desktop entry, the icon names and the metainfo refer
# to one another as a desktop needs.
#   check_install_tree.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
here=$(dirname "$0")
id=org.poezdka.Calculator
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

for prefix in /usr /opt/poezdka; do
  dest=$tmp/dest$(tr / _ <<<"$prefix")
  DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" ||
    { cat "$tmp/install.log"; fail "cmake --install --prefix $prefix"; }
  got=$(cd "$dest" && find . ! -type d | sed 's#^\./##' | sort)
  want=$(sed "s#^#${prefix#/}/#" "$here/expected_files.txt" | sort)
  diff -u <(printf '%s\n' "$want") <(printf '%s\n' "$got") >"$tmp/diff" ||
    { cat "$tmp/diff"; fail "installed files under prefix $prefix (- expected, + got)"; }
done

root=$tmp/dest_usr/usr
[ "$(stat -c %a "$root/bin/poezdka")" = 755 ] || fail "bin/poezdka is not mode 755"
file -b "$root/bin/poezdka" | grep -q '^ELF .* executable' || fail "bin/poezdka is no ELF executable"
while read -r f; do
  [ "$f" = bin/poezdka ] || [ "$(stat -c %a "$root/$f")" = 644 ] || fail "$f is not mode 644"
done <"$here/expected_files.txt"

for size in 16 32 48; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
  file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "$icon: $(file -b "$icon")"
  cmp -s "$icon" "$src/data/icons/poezdka-$size.png" || fail "$icon differs from its source"
done
svg=$root/share/icons/hicolor/scalable/apps/$id.svg
file -b "$svg" | grep -q '^SVG Scalable Vector Graphics image' || fail "$svg: $(file -b "$svg")"
cmp -s "$svg" "$src/data/icons/poezdka.svg" || fail "$svg differs from its source"

desktop=$root/share/applications/$id.desktop
exec=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$root/bin/${exec%% *}" ] || fail "Exec=$exec names no installed binary"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$id" ] || fail "Icon=$icon is not the application id"
metainfo=$root/share/metainfo/$id.metainfo.xml
binary=$(sed -n 's#.*<binary>\(.*\)</binary>.*#\1#p' "$metainfo")
[ -x "$root/bin/$binary" ] || fail "metainfo provides binary '$binary', which is not installed"
grep -q '^License: MIT$' "$root/share/doc/poezdka/copyright" || fail "copyright names no MIT licence"

echo "== desktop-file-validate (installed)"
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || { echo "$out"; fail "desktop entry"; }
# validate-tree checks the installed tree as a whole: the metainfo, its desktop entry and icons.
echo "== appstreamcli validate-tree --no-net"
rc=0
out=$(appstreamcli validate-tree --no-net --pedantic "$tmp/dest_usr" 2>&1) || rc=$?
printf '%s\n' "$out"
[ "$rc" -eq 0 ] && ! grep -Eq '^[EW]:' <<<"$out" || fail "appstreamcli validate-tree"
echo "install tree as expected"
