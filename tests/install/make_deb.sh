#!/usr/bin/env bash
# Builds the Debian packages of the sources as they stand with scripts/build-deb into OUT_DIR
# (emptied first, so that no package of an earlier run is left to be checked): the commit is
# the working tree's tracked files with their changes (git stash create, which touches neither
# the tree nor the stash; with HEAD's date and fixed names, so the same changes give the same
# commit), HEAD where there are none. For another architecture than the machine's it
# cross-builds the architecture-dependent packages only.
#   make_deb.sh SOURCE_DIR OUT_DIR ARCH
set -euo pipefail
src=$1
out=$2
arch=$3
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

date=$(git -C "$src" log -1 --format=%cI HEAD)
commit=$(GIT_AUTHOR_NAME=make_deb GIT_AUTHOR_EMAIL=make_deb@poezdka.invalid GIT_AUTHOR_DATE=$date \
  GIT_COMMITTER_NAME=make_deb GIT_COMMITTER_EMAIL=make_deb@poezdka.invalid \
  GIT_COMMITTER_DATE=$date git -C "$src" stash create)
[ -n "$commit" ] || commit=$(git -C "$src" rev-parse HEAD)
options=()
[ "$arch" = "$(dpkg --print-architecture)" ] || options=(-a "$arch" --build=any)
DEB_BUILD_OPTIONS="parallel=4 ${DEB_BUILD_OPTIONS:-}" "$src/scripts/build-deb" "$commit" "$out" \
  "${options[@]}" >/dev/null || fail "scripts/build-deb"
ls "$out"/*.deb "$out"/*.changes
