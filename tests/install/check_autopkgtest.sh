#!/usr/bin/env bash
# Runs the package's autopkgtest (debian/tests) with autopkgtest and its null runner in a
# freshly bootstrapped root of this machine's Debian release (debootstrap --variant=minbase),
# where autopkgtest installs the package built in DEB_DIR and the test's dependencies from the
# archive, as on a user's new system. The root runs in mount and process namespaces of its own
# (unshare), so its /proc and whatever the test leaves running end with it. The bootstrapped
# base is kept in CACHE_DIR as a tarball for the next run; the root is made anew from it each
# time. Needs root, debootstrap and the Debian archive (a failed download is tried again);
# without the archive it reports itself skipped, except in CI (CI=true), where that fails.
#   check_autopkgtest.sh DEB_DIR CACHE_DIR
set -euo pipefail
debs=$(cd "$1" && pwd)
cache=$2

# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

[ "$(id -u)" -eq 0 ] || skip "the autopkgtest root is bootstrapped as root only"
for tool in debootstrap unshare chroot; do
  command -v "$tool" >/dev/null || skip "no $tool (debootstrap is in [test] of scripts/packages.txt)"
done
. /etc/os-release
# In a chroot / is no mount point, and unshare cannot make its mounts private.
awk '$5 == "/" { found = 1 } END { exit !found }' /proc/self/mountinfo ||
  skip "/ is not a mount point here (a chroot): run the tests in a root of its own" \
    "(systemd-nspawn, or unshare --mount with pivot_root)"
why=$(unshare --mount --pid --fork true 2>&1) ||
  skip "no mount and process namespaces here: ${why:-unshare failed}"
if [ "$ID" != debian ] || [ -z "${VERSION_CODENAME:-}" ]; then
  skip "roots are bootstrapped on Debian only"
fi
dsc=$(ls "$debs"/poezdka_*.dsc)
arch=$(dpkg --print-architecture)

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
base=$cache/$VERSION_CODENAME-minbase.tar
root=$cache/root
trap 'rm -rf "$tmp"; rm -rf --one-file-system "$root" "$cache/bootstrap"' EXIT
offline() {
  echo "$1"
  [ "${CI:-}" != true ] || fail "$2"
  skip "$2"
}
if [ ! -f "$base" ]; then
  echo "== debootstrap --variant=minbase $VERSION_CODENAME"
  # debootstrap gives up on the first download that fails, where apt tries again: a second and
  # a third start, each in a new root, fetch only what the ones before did not (the cache).
  mkdir -p "$cache/debs"
  : >"$cache/debootstrap.log"
  for attempt in 1 2 3; do
    echo "== attempt $attempt" >>"$cache/debootstrap.log"
    rm -rf --one-file-system "$cache/bootstrap"
    if debootstrap --variant=minbase --cache-dir="$cache/debs" "$VERSION_CODENAME" \
      "$cache/bootstrap" http://deb.debian.org/debian >>"$cache/debootstrap.log" 2>&1; then
      break
    fi
    [ "$attempt" -lt 3 ] ||
      offline "$(tail -3 "$cache/debootstrap.log")" "debootstrap could not fetch $VERSION_CODENAME"
    sleep 5
  done
  tar -C "$cache/bootstrap" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf --one-file-system "$cache/bootstrap" "$cache/debs"
fi
rm -rf --one-file-system "$root"
mkdir "$root"
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# apt in the root (ours and autopkgtest's) tries a failed download more often than its default.
echo 'Acquire::Retries "5";' >"$root/etc/apt/apt.conf.d/80retries"
mkdir "$root/pkg"
cp "$dsc" "$debs"/*.orig.tar.* "$debs"/*.debian.tar.* "$debs/poezdka_"*"_$arch.deb" "$root/pkg/"

echo "== autopkgtest $(basename "$dsc") $(cd "$root/pkg" && ls poezdka_*.deb) -- null"
rc=0
unshare --mount --pid --fork --mount-proc="$root/proc" chroot "$root" sh -c '
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q && apt-get install -q -y --no-install-recommends autopkgtest dpkg-dev ||
    exit 100
  cd /pkg && autopkgtest --output-dir /pkg/out ./*.dsc ./poezdka_*.deb -- null' \
  >"$cache/autopkgtest.log" 2>&1 || rc=$?
if [ "$rc" -eq 100 ]; then
  offline "$(tail -3 "$cache/autopkgtest.log")" "apt could not install autopkgtest in the root"
fi
cp "$root/pkg/out/summary" "$cache/summary" 2>/dev/null || true
sed -n '/@@@@ summary/,$p' "$cache/autopkgtest.log"
[ "$rc" -eq 0 ] || { cat "$cache/autopkgtest.log"; fail "autopkgtest exited with $rc"; }
grep -Eq '^road +PASS' "$cache/summary" || fail "the road test did not pass: $(cat "$cache/summary")"
echo "autopkgtest: $(tr -s ' ' <"$cache/summary")"
