#!/usr/bin/env bash
# Checks the manual page as man-db reads it: `man` formats it without a warning, its .TH line
# carries the release's date (that of the changelog's newest entry), and after mandb has indexed
# it (in a manual tree of its own), `whatis poezdka` and `apropos` print its NAME line as
# written, Cyrillic included, under each UTF-8 locale the tests use.
#   check_manual.sh poezdka.1.gz CHANGELOG   (CHANGELOG: the one the release date is read from)
set -euo pipefail
page=$1
changelog=$2
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

expected='poezdka (1) - trip cost calculator (Поездка в город)'
mkdir -p "$tmp/man/man1"
cp "$page" "$tmp/man/man1/poezdka.1.gz"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$tmp/man/man1/poezdka.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings: $warnings"

# man --warnings says nothing of a date left out or left behind.
signoff=$(zcat -f "$changelog" | sed -n 's/^ -- .*>  \([A-Z][a-z][a-z], .*\)$/\1/p' | head -n 1)
[ -n "$signoff" ] || fail "no sign-off line in $changelog"
release=$(date -u -d "$signoff" +%F)
th=$(zcat "$page" | grep -m 1 '^\.TH ') || fail "no .TH line"
th_date=$(sed -E 's/^\.TH +[^ ]+ +[^ ]+ +("([^"]*)"|([^ ]*)).*/\2\3/' <<<"$th")
[ "$th_date" = "$release" ] ||
  fail "the .TH line's date is '$th_date', the changelog's newest entry is of $release: $th"
echo "ok: .TH dated $th_date, as the changelog's newest entry"

mandb --quiet "$tmp/man" >"$tmp/mandb.log" 2>&1 || { cat "$tmp/mandb.log"; fail "mandb"; }
for locale in ru_RU.UTF-8 en_US.UTF-8 C.UTF-8; do
  for query in "whatis poezdka" "apropos Поездка" "apropos calculator"; do
    # The column padding between the name and the dash is man-db's; it is left out.
    got=$(LC_ALL=$locale MANPATH="$tmp/man" $query 2>&1 | tr -s ' ')
    printf '%-12s %-20s %s\n' "$locale" "$query" "$got"
    [ "$got" = "$expected" ] || fail "$query under $locale: '$got', expected '$expected'"
  done
done
echo "whatis and apropos read the NAME line as written"
