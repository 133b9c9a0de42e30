#!/usr/bin/env bash
# Checks that apt can install the package both ways a user does: natively, on a bare machine of
# its architecture, where the recommended packages come along (Qt's translations); and as a
# foreign architecture on a multiarch machine (the arm64 package on amd64, or the other way),
# where an architecture-independent package without "Multi-Arch: foreign" cannot meet a
# dependency of a foreign package. Only simulations, nothing is installed.
#
# The multiarch install is resolved against a machine of stand-ins: every package the package
# depends on or recommends, with the version, architecture and Multi-Arch field apt knows for it
# here, marked installed (the libraries for both architectures, as scripts/setup arm64 leaves
# them). A package of this machine's own architecture is given a twin of the foreign one (only
# its Architecture field changed), so both builds check this. Where dpkg has the package's
# architecture as a foreign one (the arm64 stage), it is also resolved against this machine.
#   check_multiarch_deb.sh poezdka_VERSION_ARCH.deb
set -euo pipefail
deb=$(realpath "$1")
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

[ -f "$deb" ] || fail "no $deb"
native=$(dpkg --print-architecture)
arch=$(dpkg-deb -f "$deb" Architecture)
field() { dpkg-deb -f "$deb" "$1"; }

# apt with its state in $tmp: a status file of our choosing, the lists of this machine or none.
apt_sim() {
  apt-get install --simulate -o Debug::NoLocking=true -o Dir::Cache="$tmp/cache" \
    -o Dir::State::extended_states="$tmp/extended_states" "$@"
}
mkdir -p "$tmp/cache/archives/partial"

if [ "$arch" = "$native" ]; then
  echo "== natively, on a bare $native machine: apt-get install ./$(basename "$deb")"
  : >"$tmp/empty-status"
  apt_sim -o Dir::State::status="$tmp/empty-status" "$deb" >"$tmp/bare.log" 2>&1 ||
    { cat "$tmp/bare.log"; fail "apt cannot install the package on a bare machine"; }
  grep -E "^Inst (poezdka|qt6-translations-l10n|fonts-liberation2?) " "$tmp/bare.log"
  for pkg in poezdka qt6-translations-l10n; do
    grep -Eq "^Inst $pkg " "$tmp/bare.log" || fail "apt would not install $pkg"
  done
  foreign=arm64
  [ "$native" != arm64 ] || foreign=amd64
  mkdir "$tmp/twin"
  dpkg-deb --raw-extract "$deb" "$tmp/twin"
  sed -i "s/^Architecture: .*/Architecture: $foreign/" "$tmp/twin/DEBIAN/control"
  package=$tmp/$(basename "${deb%_*}")_$foreign.deb
  dpkg-deb --root-owner-group --build "$tmp/twin" "$package" >/dev/null
else
  foreign=$arch
  package=$deb
fi

# The stand-ins, one status entry each; what apt does not know here is left out.
names=$( (field Depends; echo ,; field Recommends) | tr ',|' '\n\n' | sed 's/([^)]*)//; s/:.*//' |
  tr -d ' ' | grep . | sort -u)
for name in $names; do
  record=$(apt-cache show --no-all-versions "$name" 2>/dev/null) || continue
  value() { sed -n "s/^$1: //p" <<<"$record" | head -1; }
  version=$(value Version)
  multiarch=$(value Multi-Arch)
  architectures=$(value Architecture)
  [ "$architectures" = all ] || architectures="$native $foreign"
  for a in $architectures; do
    printf 'Package: %s\nStatus: install ok installed\nArchitecture: %s\nVersion: %s\n' \
      "$name" "$a" "$version"
    [ -z "$multiarch" ] || printf 'Multi-Arch: %s\n' "$multiarch"
    printf 'Maintainer: stand-in <nobody@poezdka.invalid>\nDescription: stand-in\n\n'
  done
done >"$tmp/status"
echo "== as $foreign on a multiarch $native machine with these installed:"
awk '/^Package:/ { p = $2 } /^Architecture:/ { a = $2 } /^Multi-Arch:/ { m = $2 }
  /^$/ { print "  " p ":" a, (m ? "Multi-Arch: " m : ""); m = "" }' "$tmp/status"
mkdir -p "$tmp/lists/partial" "$tmp/sources.list.d"
apt_sim -o Dir::State::status="$tmp/status" -o Dir::State::Lists="$tmp/lists" \
  -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$tmp/sources.list.d" \
  -o APT::Architecture="$native" -o APT::Architectures::="$native" \
  -o APT::Architectures::="$foreign" "$package" >"$tmp/multiarch.log" 2>&1 ||
  { cat "$tmp/multiarch.log"; fail "apt cannot install the $foreign package on $native"; }
grep -E '^(Inst|Conf) ' "$tmp/multiarch.log"
grep -Eq "^Inst poezdka:$foreign " "$tmp/multiarch.log" ||
  { cat "$tmp/multiarch.log"; fail "apt would not install poezdka:$foreign"; }

if [ "$arch" != "$native" ] && dpkg --print-foreign-architectures | grep -qx "$arch"; then
  echo "== as $arch on this machine: apt-get install ./$(basename "$deb")"
  apt_sim "$deb" >"$tmp/here.log" 2>&1 ||
    { cat "$tmp/here.log"; fail "apt cannot install the $arch package on this machine"; }
  grep -E "^Inst poezdka:$arch " "$tmp/here.log" ||
    { cat "$tmp/here.log"; fail "apt would not install poezdka:$arch here"; }
fi
echo "the package installs natively and as a foreign architecture"
