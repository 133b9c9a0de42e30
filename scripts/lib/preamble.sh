# shellcheck shell=bash
# Sourced by the shell scripts of tests/ and tools/ after `set -euo pipefail`: a temporary
# folder, $tmp, removed when the script exits, and fail, which ends the script with a reason.
#   source "$(dirname "$0")/../../scripts/lib/preamble.sh"
#   cp "$page" "$tmp/poezdka.1.gz"
#   [ -f "$deb" ] || fail "no $deb"     # prints "FAIL: no build/poezdka.deb", exit code 1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}
