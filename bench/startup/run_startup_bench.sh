#!/usr/bin/env bash
# Start-up benchmark: time from exec to the first mapped window, and peak resident memory, of
# the calculator against bare_window (a plain Qt Widgets program with the same ten widgets).
# Both run alternately in one Xvfb session with openbox, under the Russian locale; the first
# WARMUP runs of each are dropped (they fill the font and shader caches).
#
#   bench/startup/run_startup_bench.sh [BUILD_DIR] [RUNS]     (default build/release, 31)
#
# Prints every run, then the medians and the ratios calculator / bare. Target: both ratios
# within 1.10. APP=... or BARE=... put another program in either place (to compare two builds
# of the calculator, say).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build/release}
runs=${2:-31}
warmup=${WARMUP:-3}
settle_ms=${SETTLE_MS:-500}
app=${APP:-$build/src/app/poezdka}
bare=${BARE:-$build/bench/startup/bare_window}
watch=$build/bench/startup/map_watch
for f in "$app" "$bare" "$watch"; do
  [ -x "$f" ] || { echo "missing $f: build $build with POEZDKA_BENCH and POEZDKA_GUI on" >&2; exit 1; }
done

tmp=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    timeout 5 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

mkdir -m 700 "$tmp/runtime"
# Both programs get the same clean environment: no session bus, no user settings.
run_env=(env -i PATH=/usr/bin:/bin HOME="$tmp" XDG_RUNTIME_DIR="$tmp/runtime"
         XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" LANG=ru_RU.UTF-8
         QT_QPA_PLATFORM=xcb)

exec 3> "$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 150); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
display=:$(head -n1 "$tmp/display")
run_env+=(DISPLAY="$display")

"${run_env[@]}" openbox --sm-disable --config-file tests/support/openbox-rc.xml >"$tmp/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 150); do
  "${run_env[@]}" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

measure() {  # measure NAME PROGRAM: appends "map_us maxrss_kb cpu_us" to $tmp/NAME
  local line
  line=$("${run_env[@]}" timeout 60 "$watch" "$settle_ms" 20000 "$2")
  echo "$1 $line"
  echo "$line" | sed -E 's/map_us=([0-9]+) cpu_us=([0-9]+) maxrss_kb=([0-9]+).*/\1 \3 \2/' >> "$tmp/$1"
}

echo "display $display, $warmup warm-up runs, then $runs runs of each, alternating"
for ((i = 0; i < warmup; i++)); do
  "${run_env[@]}" timeout 60 "$watch" "$settle_ms" 20000 "$app" >/dev/null
  "${run_env[@]}" timeout 60 "$watch" "$settle_ms" 20000 "$bare" >/dev/null
done
for ((i = 0; i < runs; i++)); do
  # Alternate which program goes first, so neither always follows the other.
  if ((i % 2 == 0)); then
    measure poezdka "$app"; measure bare "$bare"
  else
    measure bare "$bare"; measure poezdka "$app"
  fi
done

median() {  # median FILE COLUMN
  sort -n -k"$2","$2" "$1" | awk -v c="$2" '{v[NR] = $c} END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
app_map=$(median "$tmp/poezdka" 1); bare_map=$(median "$tmp/bare" 1)
app_rss=$(median "$tmp/poezdka" 2); bare_rss=$(median "$tmp/bare" 2)
app_cpu=$(median "$tmp/poezdka" 3); bare_cpu=$(median "$tmp/bare" 3)
awk -v am="$app_map" -v bm="$bare_map" -v ar="$app_rss" -v br="$bare_rss" -v n="$runs" \
    -v ac="$app_cpu" -v bc="$bare_cpu" 'BEGIN {
  printf "\nmedians of %d runs      poezdka       bare   ratio\n", n
  printf "exec -> mapped window  %7.1f ms %7.1f ms   %.3f\n", am / 1000, bm / 1000, am / bm
  printf "CPU time until mapped  %7.1f ms %7.1f ms   %.3f   (all threads; not a target)\n",
         ac / 1000, bc / 1000, ac / bc
  printf "peak RSS               %7.1f MiB %6.1f MiB  %.3f\n", ar / 1024, br / 1024, ar / br
  verdict = (am / bm <= 1.10 && ar / br <= 1.10) ? "within" : "NOT within"
  printf "target 1.10x on both: %s\n", verdict
}'
