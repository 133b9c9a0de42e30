#!/usr/bin/env bash
# The line coverage of src/calc that the committed seeds reach: builds both fuzz targets against
# the FPU core with clang's source-based coverage in BUILD_DIR (default build/coverage), runs
# each seed once through each target and prints llvm-cov's report for src/calc, per file and
# in total.
#   fuzz/coverage.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/coverage}
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOEZDKA_FUZZ=ON -DPOEZDKA_TESTS=OFF -DPOEZDKA_GUI=OFF \
  -DPOEZDKA_WEB=OFF -DPOEZDKA_BENCH=OFF -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate > "$build.configure.log"
cmake --build "$build" --target calc_fuzz calc_keystroke_fuzz > "$build.build.log"
rm -f "$build"/*.profraw
LLVM_PROFILE_FILE="$build/calc.profraw" "$build/fuzz/calc_fuzz" -runs=0 fuzz/corpus 2> /dev/null
LLVM_PROFILE_FILE="$build/keystroke.profraw" "$build/fuzz/calc_keystroke_fuzz" -runs=0 \
  fuzz/keystroke_corpus 2> /dev/null
llvm-profdata-14 merge -o "$build/seeds.profdata" "$build/calc.profraw" "$build/keystroke.profraw"
llvm-cov-14 report "$build/fuzz/calc_fuzz" -object "$build/fuzz/calc_keystroke_fuzz" \
  -instr-profile="$build/seeds.profdata" "$PWD/src/calc"
