#!/usr/bin/env bash
# Builds the packages a second time as another machine would from the same sources: in another
# directory, at another time, under another umask (002, the login umask of Ubuntu's users, where
# the first build had 022; else 022), time zone and locale, without SOURCE_DATE_EPOCH in the
# environment. The source package, the package and its -dbgsym must be the same bytes as the
# first build's (the .buildinfo and .changes name the build's date and are left out); where a
# package is not, the members that differ are named.
#   check_reproducible_deb.sh SOURCE_DIR FIRST_DIR ARCH
set -euo pipefail
src=$1
first=$2
arch=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

first_umask=$(umask)
second_umask=0002
[ "$first_umask" != 0002 ] || second_umask=0022
umask "$second_umask"
other_place=(env -u SOURCE_DATE_EPOCH TZ=Asia/Vladivostok LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8)
echo "== second build in $tmp/second, umask $second_umask (first $first_umask), ${other_place[*]:3}"
"${other_place[@]}" "$here/make_deb.sh" "$src" "$tmp/second" "$arch" >/dev/null ||
  fail "second build"

compared=$(cd "$first" && ls -- *.deb *.dsc *.tar.* 2>/dev/null)
[ -n "$compared" ] || fail "nothing built in $first"
differing=()
for f in $compared; do
  [ -f "$tmp/second/$f" ] || fail "the second build made no $f"
  if cmp -s "$first/$f" "$tmp/second/$f"; then
    echo "same bytes: $f $(sha256sum <"$first/$f" | cut -d' ' -f1)"
  else
    differing+=("$f")
  fi
done
[ ${#differing[@]} -gt 0 ] || exit 0
# Which parts of a differing package: the ar members and their headers, the members of the two
# tar archives (names, modes, owners, times), then the files of data.tar.
for f in "${differing[@]}"; do
  echo "== differs: $f"
  [[ $f == *.deb ]] || continue
  for n in 1 2; do
    deb=$([ $n = 1 ] && echo "$first/$f" || echo "$tmp/second/$f")
    mkdir -p "$tmp/x$n"
    (cd "$tmp/x$n" && rm -rf ./* && ar x "$deb" && mkdir data && tar -C data -xf data.tar.*)
  done
  diff <(LC_ALL=C TZ=UTC ar tv "$first/$f") <(LC_ALL=C TZ=UTC ar tv "$tmp/second/$f") || true
  for part in control data; do
    diff <(TZ=UTC tar -tvf "$tmp"/x1/$part.tar.*) <(TZ=UTC tar -tvf "$tmp"/x2/$part.tar.*) || true
  done
  diff -r "$tmp/x1/data" "$tmp/x2/data" || true
done
fail "two builds of the same sources differ: ${differing[*]}"
