#!/usr/bin/env bash
# Checks a Debian package of the calculator as dpkg-buildpackage leaves it beside the rest of its
# build: lists its control fields and contents and checks them, checks its -dbgsym and the
# source package, runs lintian on every artifact of the build (the .changes names them all),
# installs the package into a throw-away root with `dpkg --root` and purges it again, and asks
# apt (simulation only) whether its dependencies can be met on this machine. Nothing is
# installed on the system itself. The version and architecture it must have are read from its
# name, as dpkg-buildpackage gives it. With WINDOW_FONT_PROBE (a program of this build that
# prints the family the window is drawn in) it also checks that the package depends on that font.
#   check_deb.sh DIR/poezdka_VERSION_ARCH.deb [WINDOW_FONT_PROBE]
set -euo pipefail
deb=$1
probe=${2:-}
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

[ -f "$deb" ] || fail "no $deb"
name=$(basename "$deb")
[[ $name =~ ^poezdka_([^_]+)_([^_]+)\.deb$ ]] || fail "$name is not named poezdka_VERSION_ARCH.deb"
version=${BASH_REMATCH[1]}
arch=${BASH_REMATCH[2]}
# The upstream version, the project's own, without the Debian revision.
upstream=${version%-*}
dir=$(dirname "$deb")
dbgsym=$dir/poezdka-dbgsym_${version}_$arch.deb

echo "== dpkg-deb -I"
dpkg-deb -I "$deb"
echo "== dpkg-deb -c"
dpkg-deb -c "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = poezdka ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = math ] || fail "Section: $(field Section)"
field Homepage | grep -Eq '^https://[^ ]+/$' || fail "Homepage: '$(field Homepage)'"
field Maintainer | grep -Eq '^[^<]+ <[^@> ]+@[^> ]+>$' || fail "Maintainer: '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"
long=$(dpkg-deb -f "$deb" Description | awk 'length > 80')
[ -z "$long" ] || fail "Description lines longer than 80 characters: $long"
# Depends as dpkg-shlibdeps found it for the binary, plus the window font. The Qt libraries
# are named with a t64 suffix where time_t became 64 bits everywhere (Ubuntu 24.04, Debian 13).
# One line per dependency, its alternatives separated by blanks, versions left out.
depends=$(field Depends | sed 's/([^)]*)//g' | tr ',' '\n' | tr -d ' ' | tr '|' ' ')
for pkg in libc6 'libstdc\+\+6' 'libqt6core6(t64)?' 'libqt6gui6(t64)?' 'libqt6widgets6(t64)?' \
  'fonts-[a-z0-9-]+( fonts-[a-z0-9-]+)*'; do
  grep -Eqx "$pkg" <<<"$depends" || fail "Depends lacks $pkg: $(field Depends)"
done
field Depends | grep -Eq 'libqt6widgets6(t64)? \(>= [0-9]' ||
  fail "libqt6widgets6 without a version"
[ "$(field Recommends)" = qt6-translations-l10n ] || fail "Recommends: '$(field Recommends)'"
[ "$(field Suggests)" = qt6-wayland ] || fail "Suggests: '$(field Suggests)'"
if [ -n "$probe" ]; then
  # The font the window is really drawn in must come from a package the package depends on.
  family=$(QT_QPA_PLATFORM=offscreen "$probe")
  matched=$(fc-match -f '%{family[0]}' "$family")
  [ "$matched" = "$family" ] || fail "fontconfig resolves the window font '$family' to '$matched'"
  font_file=$(fc-match -f '%{file}' "$family")
  owner=$(dpkg-query -S "$font_file" | cut -d: -f1)
  tr ' ' '\n' <<<"$depends" | grep -qx "$owner" ||
    fail "the window font '$family' ($font_file) is in $owner, which Depends lacks"
  echo "window font: $family, $font_file from $owner"
else
  echo "SKIPPED: the window font check (no WINDOW_FONT_PROBE given)"
fi

# Every file root-owned, exactly the expected files, modes as a package has them.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' >"$tmp/contents"
awk '$2 != "root/root"' "$tmp/contents" | grep . && fail "files not owned by root"
got=$(awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $3); print $3 }' "$tmp/contents" | sort)
# What the install rules install, the Debian changelog and lintian's overrides.
(cat "$here/expected_files.txt"; echo share/doc/poezdka/changelog.Debian.gz
  echo share/lintian/overrides/poezdka) | sort >"$tmp/expected"
diff -u "$tmp/expected" <(printf '%s\n' "$got") ||
  fail "package contents (- expected, + got)"
grep -qx -- '-rwxr-xr-x root/root ./usr/bin/poezdka' "$tmp/contents" || fail "binary mode"
[ "$(awk '$1 !~ /^d/ && $3 != "./usr/bin/poezdka" && $1 != "-rw-r--r--"' "$tmp/contents")" = "" ] ||
  fail "data files not mode 644"
[ "$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' "$tmp/contents")" = "" ] ||
  fail "directories not mode 755: $(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' "$tmp/contents")"
ar_modes=$(LC_ALL=C ar tv "$deb" | awk '{ print $1, $2 }' | sort -u)
[ "$ar_modes" = "rw-r--r-- 0/0" ] || fail "ar members not mode 644 of root: $ar_modes"

dpkg-deb -x "$deb" "$tmp/x"
file -b "$tmp/x/usr/bin/poezdka" | grep -q ', stripped$' || fail "binary not stripped"
grep -q '^License: MIT$' "$tmp/x/usr/share/doc/poezdka/copyright" || fail "copyright file"
# The package and the Debian changelog tell one version; the project's changelog and the
# newest release of the metainfo its upstream part.
doc=$tmp/x/usr/share/doc/poezdka
first_version() { gzip -dc "$1" | sed -n '1s/^poezdka (\([^)]*\)).*/\1/p'; }
logged=$(first_version "$doc/changelog.Debian.gz")
[ "$logged" = "$version" ] || fail "changelog.Debian.gz starts with version '$logged', not $version"
logged=$(first_version "$doc/changelog.gz")
[ "$logged" = "$upstream" ] || fail "changelog.gz starts with version '$logged', not $upstream"
metainfo=$tmp/x/usr/share/metainfo/org.poezdka.Calculator.metainfo.xml
released=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
[ "$released" = "$upstream" ] || fail "the metainfo's newest release is '$released', not $upstream"
homepage=$(sed -n 's#.*<url type="homepage">\(.*\)</url>.*#\1#p' "$metainfo")
[ "$(field Homepage)" = "$homepage" ] ||
  fail "Homepage: $(field Homepage), the metainfo's homepage $homepage"
# Every member is stamped with the time of the newest Debian changelog entry
# (SOURCE_DATE_EPOCH, which dpkg-buildpackage takes from it), not with the time of the build.
signed=$(gzip -dc "$doc/changelog.Debian.gz" | sed -n 's/^ -- .*>  //p' | head -1)
[ -n "$signed" ] || fail "changelog.Debian.gz has no sign-off line"
stamp=$(TZ=UTC date -d "$signed" '+%Y-%m-%d %H:%M')
stamps=$( (dpkg-deb --fsys-tarfile "$deb"; dpkg-deb --ctrl-tarfile "$deb") | TZ=UTC tar -tv -i -f - |
  awk '{ print $4, $5 }' | sort -u)
[ "$stamps" = "$stamp" ] || fail "members stamped $stamps, not with the changelog's $stamp"
# The archive members of the .deb itself (debian-binary, control.tar, data.tar) likewise.
ar_stamps=$(LC_ALL=C TZ=UTC ar tv "$deb" | awk '{ print $4, $5, $6, $7 }' | sort -u)
[ "$ar_stamps" = "$(LC_ALL=C TZ=UTC date -d "$signed" '+%b %-d %H:%M %Y')" ] ||
  fail "ar members stamped $ar_stamps"
echo "every member stamped $stamp UTC, the changelog's date"

# The debugging symbols: the -dbgsym package holds them under the binary's build id.
[ -f "$dbgsym" ] || fail "no $(basename "$dbgsym") beside the package"
build_id=$(readelf -n "$tmp/x/usr/bin/poezdka" | sed -n 's/^ *Build ID: //p')
[ -n "$build_id" ] || fail "the binary has no build id"
debug_file=./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
debug_files=$(dpkg-deb -c "$dbgsym")
grep -q " $debug_file\$" <<<"$debug_files" ||
  { printf '%s\n' "$debug_files"; fail "$(basename "$dbgsym") has no $debug_file"; }
[ "$(dpkg-deb -f "$dbgsym" Depends)" = "poezdka (= $version)" ] ||
  fail "$(basename "$dbgsym") Depends: $(dpkg-deb -f "$dbgsym" Depends)"
echo "debugging symbols: $debug_file in $(basename "$dbgsym")"

# The source package, where the build made one (a cross build makes the binary packages only):
# the project's tarball as its orig tarball, debian/ beside it.
dsc=$dir/poezdka_$version.dsc
if [ -f "$dsc" ]; then
  grep -qx 'Format: 3.0 (quilt)' "$dsc" || fail "$(basename "$dsc") is not format 3.0 (quilt)"
  for part in "poezdka_$upstream.orig.tar.gz" "poezdka_$version.debian.tar.xz"; do
    grep -q " $part\$" "$dsc" || fail "$(basename "$dsc") does not name $part"
    [ -f "$dir/$part" ] || fail "no $part"
  done
  [ "$(tar -tzf "$dir/poezdka_$upstream.orig.tar.gz" | grep -c '^poezdka-[^/]*/debian/')" = 0 ] ||
    fail "the orig tarball holds debian/"
fi

# Debian's own package checker on every artifact the .changes names (the source package, the
# package, its -dbgsym), with every tag it knows: errors and warnings fail; the others, each
# named in the README with its reason, are printed.
echo "== lintian --pedantic -I -E"
changes=$dir/poezdka_${version}_$arch.changes
[ -f "$changes" ] || fail "no $(basename "$changes")"
rc=0
lintian --pedantic -I -E --tag-display-limit 0 --fail-on error,warning "$changes" \
  >"$tmp/lintian.log" 2>&1 || rc=$?
grep -v 'running with root privileges' "$tmp/lintian.log" || true
[ "$rc" -eq 0 ] || fail "lintian reports errors or warnings"

if [ "$(id -u)" -eq 0 ]; then
  echo "== dpkg --root: install and remove in a throw-away root"
  root=$tmp/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
  touch "$root/var/lib/dpkg/status"
  [ "$arch" = "$(dpkg --print-architecture)" ] || dpkg --root="$root" --add-architecture "$arch"
  # The throw-away root has no libraries, so dependencies are not checked there (apt does below).
  dpkg --root="$root" --log=/dev/null --force-depends -i "$deb" >"$tmp/dpkg.log" 2>&1 ||
    { cat "$tmp/dpkg.log"; fail "dpkg --root -i"; }
  dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}\n' poezdka | grep -qx 'install ok installed' ||
    fail "not installed in the throw-away root"
  while read -r f; do
    [ -f "$root/usr/$f" ] || fail "dpkg did not install /usr/$f"
  done <"$tmp/expected"
  dpkg --root="$root" --log=/dev/null --purge poezdka >"$tmp/dpkg.log" 2>&1 ||
    { cat "$tmp/dpkg.log"; fail "dpkg --root --purge"; }
  left=$(cd "$root" && find . ! -type d ! -path './var/lib/dpkg/*')
  [ -z "$left" ] || fail "left after purge: $left"
  [ ! -e "$root/usr" ] || [ -z "$(find "$root/usr" -name 'poezdka*' -o -name '*Calculator*')" ] ||
    fail "directories left after purge"
  echo "installed into and purged from a throw-away root: nothing left"
else
  echo "SKIPPED: dpkg --root install and remove (needs root)"
fi

echo "== apt-get install --simulate ./$(basename "$deb")"
# A package for another architecture is resolved as on a bare machine of that architecture, where
# the architecture-independent packages it depends on (the translations, the font) are native.
native=()
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  : >"$tmp/empty-status"
  native=(-o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
          -o "Dir::State::status=$tmp/empty-status")
fi
apt-get install --simulate --no-install-recommends -o Debug::NoLocking=true "${native[@]}" "$deb" \
  >"$tmp/apt.log" 2>&1 ||
  { cat "$tmp/apt.log"; fail "apt cannot meet the dependencies"; }
grep -E '^(Inst|Conf) ' "$tmp/apt.log" || true
grep -Eq "^Inst poezdka(:$arch)? " "$tmp/apt.log" ||
  { cat "$tmp/apt.log"; fail "apt would not install poezdka"; }
echo "package as expected"
