#!/usr/bin/env bash
# Checks the source tarball (scripts/tarball) of HEAD: made in two clones of the repository at
# two paths, under umask 022 and 002, two time zones and locales, and git settings that would
# change an archive made without care (tar.umask, core.autocrlf), it must be the same bytes
# with the same SHA-256 file; it holds the commit's files without debian/ below
# poezdka-VERSION/, owned by root with modes 0644 and 0755 and the commit's time, in a gzip
# stream that names no file and no time.
#   check_tarball.sh SOURCE_DIR
set -euo pipefail
src=$1
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || skip "$src is not a git checkout"
commit=$(git -C "$src" rev-parse HEAD)
cat >"$tmp/gitconfig" <<'CONFIG'
[tar]
	umask = 0077
[core]
	autocrlf = true
CONFIG
for n in 1 2; do
  umask "$([ $n = 1 ] && echo 0022 || echo 0002)"
  place=(env GIT_CONFIG_GLOBAL="$tmp/gitconfig" TZ=UTC LC_ALL=C.UTF-8)
  [ $n = 1 ] || place=(env GIT_CONFIG_GLOBAL=/dev/null TZ=Asia/Vladivostok LC_ALL=ru_RU.UTF-8)
  clone=$tmp/clone-$n/at/path-$n
  git clone -q --no-local --no-checkout "$src" "$clone"
  git -C "$clone" -c advice.detachedHead=false checkout -q "$commit"
  tarball=$("${place[@]}" "$clone/scripts/tarball" "$tmp/out-$n" 2>"$tmp/err-$n") ||
    { cat "$tmp/err-$n"; fail "scripts/tarball in clone $n"; }
  [ ! -s "$tmp/err-$n" ] || { cat "$tmp/err-$n"; fail "scripts/tarball complains in a clean clone"; }
done
name=$(basename "$tarball")
version=$(sed -n 's/^project(poezdka VERSION \([0-9.]*\) .*/\1/p' "$tmp/clone-1/at/path-1/CMakeLists.txt")
[ "$name" = "poezdka-$version.tar.gz" ] || fail "named $name, not poezdka-$version.tar.gz"
cmp "$tmp/out-1/$name" "$tmp/out-2/$name" || fail "the two clones give different tarballs"
cmp "$tmp/out-1/$name.sha256" "$tmp/out-2/$name.sha256" || fail "different SHA-256 files"
(cd "$tmp/out-1" && sha256sum --check --quiet "$name.sha256") || fail "$name.sha256 does not match"

# gzip's header: no file name (flag bit 3) and modification time 0.
header=$(od -An -tu1 -N8 "$tmp/out-1/$name" | tr -s ' ')
read -r _ _ _ flags t0 t1 t2 t3 <<<"$header"
if [ $((flags & 8)) -ne 0 ] || [ "$t0$t1$t2$t3" != 0000 ]; then
  fail "gzip header names a file or time: $header"
fi

prefix=poezdka-$version/
got=$(tar -tzf "$tmp/out-1/$name" | grep -v '/$' | sed "s#^$prefix##" | sort)
want=$(git -C "$src" ls-tree -r --name-only "$commit" | grep -v '^debian/' | sort)
diff -u <(printf '%s\n' "$want") <(printf '%s\n' "$got") || fail "tarball contents (- commit, + tarball)"
git -C "$src" show "$commit:CMakeLists.txt" | cmp - <(tar -xzOf "$tmp/out-1/$name" "${prefix}CMakeLists.txt") ||
  fail "CMakeLists.txt in the tarball is not the commit's"
stamp=$(TZ=UTC date -d "@$(git -C "$src" log -1 --format=%ct "$commit")" '+%Y-%m-%d %H:%M')
odd=$(TZ=UTC tar -tvzf "$tmp/out-1/$name" |
  awk -v stamp="$stamp" '$2 != "root/root" || $4 " " $5 != stamp ||
    ($1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" && $1 != "drwxr-xr-x")')
[ -z "$odd" ] || fail "members not root's, 0644/0755 or of the commit's time $stamp: $odd"
[ "$(tar -tzf "$tmp/out-1/$name" | grep -cv "^$prefix")" = 0 ] || fail "members outside $prefix"
echo "the same tarball from two clones: $(cut -d' ' -f1 <"$tmp/out-1/$name.sha256")  $name"
