#!/usr/bin/env bash
# Checks that the binary is hardened as Debian builds its packages: with hardening-check from
# devscripts and, independently, with readelf (PIE, BIND_NOW, RELRO, stack protector, fortified
# libc calls, non-executable stack); and that every translation unit of the build (the shipped
# code, its generated moc and resource units, the tests) was compiled with the hardening flags. An unhardened program built here first has to fail the
# readelf checks, so they cannot pass on anything.
#   check_hardening.sh BINARY COMPILE_COMMANDS_JSON
set -euo pipefail
binary=$1
commands=$2
# shellcheck source=SCRIPTDIR/../../scripts/lib/preamble.sh
source "$(dirname "$0")/../../scripts/lib/preamble.sh"

# The libc functions that _FORTIFY_SOURCE can replace: those with a checking __NAME_chk twin.
fortifiable=$(readelf --dyn-syms -W "$(gcc -print-file-name=libc.so.6)" |
  sed -n 's/.* __\([a-z0-9_]*\)_chk@.*/\1/p' | sort -u)

# "protected" when $1 calls a checking variant, "unprotected" when it calls only plain ones,
# "none" when it calls no fortifiable function at all (then only the compile flags can tell).
fortify_state() {
  local calls
  calls=$(readelf --dyn-syms -W "$1" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }' | sort -u)
  if grep -Eq '^__[a-z0-9_]+_chk$' <<<"$calls"; then
    echo protected
  elif comm -12 <(printf '%s\n' "$calls") <(printf '%s\n' "$fortifiable") | grep -q .; then
    echo unprotected
  else
    echo none
  fi
}

# Prints the properties that $1 lacks, one a line; nothing for a hardened binary.
missing_hardening() {
  local f=$1 dyn seg syms
  dyn=$(readelf -d -W "$f")
  seg=$(readelf -l -W "$f")
  syms=$(readelf --dyn-syms -W "$f")
  readelf -h "$f" | grep -Eq 'Type:[[:space:]]+DYN' && grep -Eq '\(FLAGS_1\).*\bPIE\b' <<<"$dyn" ||
    echo "PIE"
  grep -Eq '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b|\(BIND_NOW\)' <<<"$dyn" || echo "BIND_NOW"
  grep -q 'GNU_RELRO' <<<"$seg" || echo "RELRO"
  grep -q '__stack_chk_fail' <<<"$syms" || echo "stack protector"
  fortify_state "$f" | grep -qx 'unprotected' && echo "fortify"
  grep -E 'GNU_STACK' <<<"$seg" | grep -Eq 'RW[[:space:]]+0x' || echo "non-executable stack"
}

# The probe uses a fortifiable call and a local array, so the flags would show if they applied.
cat >"$tmp/probe.cpp" <<'CPP'
#include <cstdio>
#include <cstring>
int main(int argc, char **argv) {
  char b[16];
  std::strcpy(b, argc > 1 ? argv[1] : "x");
  std::puts(b);
}
CPP
g++ -O2 -no-pie -fno-stack-protector -U_FORTIFY_SOURCE -Wl,-z,norelro -Wl,-z,lazy -Wl,-z,execstack \
  "$tmp/probe.cpp" -o "$tmp/plain"
want=$'PIE\nBIND_NOW\nRELRO\nstack protector\nfortify\nnon-executable stack'
got=$(missing_hardening "$tmp/plain")
[ "$got" = "$want" ] || fail "the readelf checks found only this missing on an unhardened probe: $got"

# Control-flow protection is -fcf-protection on x86-64 and branch protection (PAC and BTI) on
# 64-bit ARM.
# hardening-check looks for the stack-clash probes in x86 instructions only (elsewhere it says
# "unknown"); -fstack-clash-protection is checked per unit as well.
machine=$(readelf -h "$binary" | sed -n 's/^ *Machine: *//p')
case $machine in
AArch64) cf_flag=-mbranch-protection=standard ;;
*) cf_flag=-fcf-protection ;;
esac

echo "== hardening-check $binary ($machine)"
# Debian 12's glibc start-up files carry no CET or BTI note, so ld never marks a binary of this
# system IBT/SHSTK or BTI and the control-flow line cannot be met; the flag is checked per unit.
hardening-check --nocfprotection "$binary" || fail "hardening-check"

echo "== readelf"
got=$(missing_hardening "$binary")
[ -z "$got" ] || fail "$binary lacks: $got"
echo "PIE, BIND_NOW, RELRO, stack protector, non-executable stack: present;" \
  "fortified libc calls: $(fortify_state "$binary")"

echo "== compile flags of every unit"
/usr/bin/python3 - "$commands" "$cf_flag" <<'PY'
import json, sys
commands, cf_flag = sys.argv[1:3]
need = ["-fstack-protector-strong", "-D_FORTIFY_SOURCE=2", cf_flag, "-fstack-clash-protection"]
units = json.load(open(commands))
bad = []
for c in units:
    args = c.get("command", "").split() or c.get("arguments", [])
    lacking = [f for f in need if f not in args]
    if not ("-fPIE" in args or "-fPIC" in args):
        lacking.append("-fPIE")
    if lacking:
        bad.append(f"{c['file']}: {' '.join(lacking)}")
if not units:
    sys.exit(f"FAIL: no unit in {commands}")
if bad:
    sys.exit("FAIL: compiled without\n" + "\n".join(bad))
print(f"{len(units)} units compiled with {' '.join(need)} and -fPIE/-fPIC")
PY
