# shellcheck shell=bash
# Sourced by the shell scripts of tests/ and tools/ after `set -euo pipefail`: a temporary
# folder, $tmp, removed when the script exits; fail, which ends the script with a reason, and
# skip, which ends it as not run (CTest's SKIP_RETURN_CODE 77) with the reason why.
#   source "$(dirname "$0")/../../scripts/lib/preamble.sh"
#   cp "$page" "$tmp/poezdka.1.gz"
#   [ -f "$deb" ] || fail "no $deb"     # prints "FAIL: no build/poezdka.deb", exit code 1
#   [ "$(id -u)" -eq 0 ] || skip "needs root"     # prints "SKIPPED: needs root", exit code 77
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

skip() {
  echo "SKIPPED: $*"
  exit 77
}
