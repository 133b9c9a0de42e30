#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo as a desktop and a software centre read
# them: any error, warning or hint of desktop-file-validate fails, and any error or warning of
# appstreamcli fails (its informational and pedantic notes are printed, not failed). Broken
# copies are checked first, so a validator that stopped reporting cannot let this pass. Then
# what a software centre shows: homepage, bug tracker, developer and the screenshots, each of
# which is a committed picture of the size the metainfo gives.
#   validate_metadata.sh SOURCE_DIR METAINFO     (METAINFO: the one the build made from its .in)
set -euo pipefail
src=$1
linux=$src/data/linux
id=org.poezdka.Calculator
metainfo=$2
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

# desktop-file-validate exits 0 on warnings and hints, so its output is the verdict.
desktop_ok() {
  local out
  out=$(desktop-file-validate "$1" 2>&1) || { printf '%s\n' "$out"; return 1; }
  [ -z "$out" ] || { printf '%s\n' "$out"; return 1; }
}

# appstreamcli tags each issue E:, W:, I: or P: and exits non-zero on E and W.
metainfo_ok() {
  local out rc=0
  out=$(appstreamcli validate --no-net --pedantic "$1" 2>&1) || rc=$?
  printf '%s\n' "$out"
  [ "$rc" -eq 0 ] && ! grep -Eq '^[EW]:' <<<"$out"
}

expect_rejected() {
  local what=$1
  shift
  if "$@" >"$tmp/out" 2>&1; then
    fail "the check let through $what:
$(cat "$tmp/out")"
  fi
}

mkdir "$tmp/bad"
(cat "$linux/$id.desktop" && echo 'Encoding=UTF-8') >"$tmp/bad/$id.desktop"
expect_rejected "a deprecated key (a warning)" desktop_ok "$tmp/bad/$id.desktop"
sed 's/^Categories=.*/Categories=Calculator;/' "$linux/$id.desktop" >"$tmp/bad/$id.desktop"
expect_rejected "a missing main category (a hint)" desktop_ok "$tmp/bad/$id.desktop"
sed 's#<project_license>MIT<#<project_license>MIT-ish<#' "$metainfo" \
  >"$tmp/bad/$id.metainfo.xml"
expect_rejected "an unknown licence (a warning)" metainfo_ok "$tmp/bad/$id.metainfo.xml"
sed 's#<summary>[^<]*</summary>##' "$metainfo" >"$tmp/bad/$id.metainfo.xml"
expect_rejected "a missing summary (an error)" metainfo_ok "$tmp/bad/$id.metainfo.xml"

echo "== desktop-file-validate $id.desktop"
desktop_ok "$linux/$id.desktop"
echo "== appstreamcli validate --no-net --pedantic $id.metainfo.xml"
metainfo_ok "$metainfo"

# What a menu shows: the entry in Utility and Calculator, Russian name and comment for ru.
grep -qx 'Categories=Utility;Calculator;' "$linux/$id.desktop"
grep -qx 'Name\[ru\]=Поездка в город' "$linux/$id.desktop"
grep -qx "Icon=$id" "$linux/$id.desktop"
# The program takes no arguments: a launcher that passed it files (a field code %f, %F, %u or
# %U, which the validator accepts) would offer it for opening them.
! grep -En '^Exec=.*%[fFuU]' "$linux/$id.desktop" ||
  fail "the desktop entry's Exec hands the program file arguments"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
grep -q '<project_license>MIT</project_license>' "$metainfo"
for key in GenericName Comment Keywords; do
  grep -q "^$key=" "$linux/$id.desktop" && grep -q "^$key\[ru\]=" "$linux/$id.desktop" ||
    fail "$key or $key[ru] missing"
done
for tag in summary p; do
  grep -q "<$tag xml:lang=\"ru\">" "$metainfo" ||
    fail "no Russian <$tag>"
done
! grep -n '@[A-Z_]*@' "$metainfo" || fail "placeholders left in $metainfo"
homepage=$(sed -n 's#.*<url type="homepage">\(https://[^<]*/\)</url>.*#\1#p' "$metainfo")
[ -n "$homepage" ] || fail "no https homepage <url>"
grep -q "<url type=\"bugtracker\">$homepage[^<]*</url>" "$metainfo" || fail "no bug tracker <url>"
grep -q '<developer_name>' "$metainfo" && fail "the deprecated <developer_name>"
developer='<developer id="[a-z]+(\.[a-z0-9]+)+">[[:space:]]*<name>[^<]+</name>'
tr -d '\n' <"$metainfo" | grep -Eq "$developer" ||
  fail "no <developer id=...><name>"
grep -q '<screenshot type="default">' "$metainfo" || fail "no default screenshot"
shots=$(grep -o '<image type="[a-z]*" width="[0-9]*" height="[0-9]*">[^<]*</image>' "$metainfo" |
  sed 's#<image type="[a-z]*" width="\([0-9]*\)" height="\([0-9]*\)">\([^<]*\)</image>#\1 \2 \3#')
[ "$(wc -l <<<"$shots")" -ge 2 ] || fail "fewer than two screenshot images"
while read -r width height url; do
  case $url in
    "${homepage}screenshots/"*) ;;
    *) fail "screenshot $url is not below ${homepage}screenshots/" ;;
  esac
  picture=$src/data/screenshots/${url#"${homepage}screenshots/"}
  [ -f "$picture" ] || fail "screenshot $url: no $picture"
  file -b "$picture" | grep -q "^PNG image data, $width x $height," ||
    fail "$picture is $(file -b "$picture"), the metainfo says $width x $height"
done <<<"$shots"
echo "metadata valid"
