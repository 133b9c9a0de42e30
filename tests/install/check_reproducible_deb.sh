#!/usr/bin/env bash
# Builds the package a second time as another machine would from the same commit: the sources
# copied afresh (new file times, another path), configured with the first build's settings in
# another directory as if GoogleTest and Google Benchmark were not installed, built, packaged at
# another time without SOURCE_DATE_EPOCH in the environment, under another umask (002, the
# login umask of Ubuntu's users, where the first build had 022; else 022), time zone and
# locale. Both packages must be the same bytes; where they are not, the members that differ
# are named.
#   check_reproducible_deb.sh SOURCE_DIR BUILD_DIR DEB
set -euo pipefail
src=$1
build=$2
first=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

first_umask=$(umask)
second_umask=0002
[ "$first_umask" != 0002 ] || second_umask=0022
umask "$second_umask"
# A checkout made under umask 002 has group-writable files and directories.
mkdir "$tmp/source"
tar -C "$src" --exclude=./build --exclude=./.git --exclude=./compile_commands.json -cf - . |
  tar -C "$tmp/source" -x -m -f -
[ "$second_umask" = 0022 ] || chmod -R g+w "$tmp/source"
# Another time zone and another language than any the first build is likely to have had.
other_place=(env -u SOURCE_DATE_EPOCH TZ=Asia/Vladivostok LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8)
settings=()
for var in CMAKE_BUILD_TYPE CMAKE_CXX_COMPILER CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS \
  CMAKE_TOOLCHAIN_FILE POEZDKA_HARDEN POEZDKA_SOFT_EXTENDED POEZDKA_FONT_PACKAGE \
  POEZDKA_PACKAGE_MAINTAINER; do
  settings+=("-D$var=$(cache "$var")")
done
# As on a machine set up only to build and run: GoogleTest and Google Benchmark not found, the
# tests and benchmarks left to AUTO, which must turn them off and say so.
echo "== second build in $tmp/build, without GoogleTest and Google Benchmark, umask $second_umask" \
  "(first $first_umask), ${other_place[*]:3}"
"${other_place[@]}" cmake -S "$tmp/source" -B "$tmp/build" -G "$(cache CMAKE_GENERATOR)" \
  "${settings[@]}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DPOEZDKA_FUZZ=OFF -DPOEZDKA_WEB=OFF >"$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; fail "configure"; }
grep -F -e '-- poezdka: the tests are OFF: GTest not found' \
  -e '-- poezdka: the benchmarks are OFF: benchmark not found' "$tmp/configure.log" ||
  { cat "$tmp/configure.log"; fail "the configure does not say that tests and benchmarks are off"; }
[ "$(grep -c 'poezdka: the .* are OFF: .* not found' "$tmp/configure.log")" = 2 ] ||
  { cat "$tmp/configure.log"; fail "tests or benchmarks not reported off"; }
"${other_place[@]}" cmake --build "$tmp/build" -j 4 >"$tmp/build.log" 2>&1 ||
  { cat "$tmp/build.log"; fail "build"; }
second=$("${other_place[@]}" "$here/make_deb.sh" "$tmp/build" "$tmp/deb")
[ "$(basename "$second")" = "$(basename "$first")" ] || fail "named $second, first $first"

if cmp -s "$first" "$second"; then
  echo "the two packages are the same bytes: $(sha256sum <"$first" | cut -d' ' -f1)"
  exit 0
fi
# Which parts differ: the ar members and their headers, the members of the two tar archives
# (names, modes, owners, times), then the files of data.tar.
for deb in "$first" "$second"; do
  n=$([ "$deb" = "$first" ] && echo 1 || echo 2)
  mkdir -p "$tmp/x$n"
  (cd "$tmp/x$n" && ar x "$deb" && mkdir data && tar -C data -xf data.tar.*)
done
diff <(LC_ALL=C TZ=UTC ar tv "$first") <(LC_ALL=C TZ=UTC ar tv "$second") || true
for f in debian-binary control.tar.gz data.tar.gz; do
  cmp -s "$tmp/x1/$f" "$tmp/x2/$f" || echo "differs: $f"
done
for f in control data; do
  diff <(TZ=UTC tar -tvf "$tmp"/x1/$f.tar.*) <(TZ=UTC tar -tvf "$tmp"/x2/$f.tar.*) || true
done
diff -r "$tmp/x1/data" "$tmp/x2/data" || true
fail "two builds of the same sources give different packages"
