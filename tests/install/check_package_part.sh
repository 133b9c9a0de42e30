#!/usr/bin/env bash
# Checks that what scripts/package installs (the [run] and [package] parts of
# scripts/packages.txt) is enough for cpack -G DEB: every program the DEB generator looks up
# comes from one of those packages, from a package they depend on, or from an essential one.
#   check_package_part.sh SOURCE_DIR
set -euo pipefail
src=$1

# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

mapfile -t listed < <(awk '{ sub(/#.*/, ""); gsub(/[[:space:]]/, "") }
  /^\[.*\]$/ { part = $0; next }
  $0 != "" && (part == "[run]" || part == "[package]") { print }' "$src/scripts/packages.txt")
[ ${#listed[@]} -gt 0 ] || fail "no [run] and [package] parts in scripts/packages.txt"
# The installed packages they bring, with their dependencies (pre-dependencies included).
brought=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${listed[@]}" | grep -v '^ ' | sed 's/:.*//' | sort -u)
essential=$(dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" { print $1 }')

# What CMake's DEB generator runs: file and readelf on the staged files, dpkg-shlibdeps for the
# dependencies, dpkg for the architecture; and dpkg-deb, which writes the package again.
for program in file readelf dpkg-shlibdeps dpkg dpkg-deb; do
  path=$(command -v "$program") || fail "$program not found"
  owner=$(dpkg-query -S "$(realpath "$path")" 2>/dev/null | head -1 | cut -d: -f1) ||
    fail "$path belongs to no package"
  if grep -qx "$owner" <<<"$essential"; then
    how="essential"
  elif grep -qx "$owner" <<<"$brought"; then
    how=$(printf '%s\n' "${listed[@]}" | grep -qx "$owner" && echo "listed" || echo "a dependency")
  else
    fail "$program ($owner) is not brought by the [run] and [package] parts"
  fi
  printf '%-15s %-20s %s\n' "$program" "$owner" "$how"
done
echo "the [run] and [package] parts bring what cpack -G DEB runs"
