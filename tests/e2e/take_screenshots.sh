#!/usr/bin/env bash
# Screenshots of the window for a person to look at: at start and with the result of the road
# of one request, at scale factor 1 and 2 (the same picture, twice as large). Each is taken by
# a full end-to-end run, so a run that fails its checks leaves no picture.
#
#   tests/e2e/take_screenshots.sh [BUILD_DIR]      (default build/release)
#
# Writes BUILD_DIR/screenshots/{start,result}-scale{1,2}.png.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
out=$build/screenshots
mkdir -p "$out"
for scale in 1 2; do
  PYTHONPATH=tests/support PYTHONDONTWRITEBYTECODE=1 timeout 300 /usr/bin/python3 tests/e2e/road_e2e.py --binary "$build/src/app/poezdka" \
    --scale "$scale" --initial-screenshot "$out/start-scale$scale.png" \
    --screenshot "$out/result-scale$scale.png" | grep -E '^(ok: (window title|outer frame|screenshot)|PASS|FAIL)'
done
ls -l "$out"
