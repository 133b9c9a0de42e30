#!/usr/bin/env bash
# Builds the Debian package of a configured and built tree with `cpack -G DEB` into OUT_DIR,
# which is emptied first, so that no package of an earlier run is left to be checked.
#   make_deb.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1
out=$2
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; fail "cpack -G DEB"; }
ls "$out"/*.deb
