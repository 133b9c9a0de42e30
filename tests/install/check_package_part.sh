#!/usr/bin/env bash
# Checks that what scripts/package installs (the [run] and [package] parts of
# scripts/packages.txt) is enough to build the Debian packages: every build dependency of
# debian/control and build-essential, which dpkg-buildpackage asks for besides, comes from one
# of those packages or from a package they depend on; and apt can meet them all
# (apt-get build-dep, simulated), as on a fresh system.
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

# The build dependencies, without versions and architecture qualifiers; the first of a choice.
needed=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$src/debian/control" | sed 's/^Build-Depends://' |
  grep -v '^[A-Z]' | tr ',' '\n' | sed 's/|.*//; s/([^)]*)//; s/:.*//' | tr -d ' ' | grep .)
[ -n "$needed" ] || fail "no Build-Depends in debian/control"
for pkg in $needed build-essential; do
  # debhelper-compat is a virtual package that debhelper provides.
  [ "$pkg" != debhelper-compat ] || pkg=debhelper
  if grep -qx "$pkg" <<<"$brought"; then
    how=$(printf '%s\n' "${listed[@]}" | grep -qx "$pkg" && echo "listed" || echo "a dependency")
  else
    fail "the build dependency $pkg is not brought by the [run] and [package] parts"
  fi
  printf '%-20s %s\n' "$pkg" "$how"
done
out=$(apt-get build-dep --simulate -o Debug::NoLocking=true "$src" 2>&1) ||
  { printf '%s\n' "$out"; fail "apt-get build-dep cannot meet debian/control's Build-Depends"; }
grep -E '^(Inst|Conf) ' <<<"$out" || true
echo "the [run] and [package] parts bring what dpkg-buildpackage needs"
