#!/usr/bin/env bash
# Configures the sources as on a machine set up only to build and run (scripts/setup run):
# GoogleTest and Google Benchmark not found, the tests and benchmarks left to AUTO, which must
# turn them off and say so in one line each, and the configure must succeed.
#   check_run_part_configure.sh SOURCE_DIR GENERATOR
set -euo pipefail
src=$1
generator=$2
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

cmake -S "$src" -B "$tmp/build" -G "$generator" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DPOEZDKA_WEB=OFF >"$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; fail "configure"; }
grep -F -e '-- poezdka: the tests are OFF: GTest not found' \
  -e '-- poezdka: the benchmarks are OFF: benchmark not found' "$tmp/configure.log" ||
  { cat "$tmp/configure.log"; fail "the configure does not say that tests and benchmarks are off"; }
[ "$(grep -c 'poezdka: the .* are OFF: .* not found' "$tmp/configure.log")" = 2 ] ||
  { cat "$tmp/configure.log"; fail "tests or benchmarks not reported off"; }
