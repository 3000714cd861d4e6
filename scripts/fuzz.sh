#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short while
# from its committed seed corpus: FUZZ_SECONDS (default 20) each.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVK_FUZZ=ON \
  -DVK_TESTS=OFF -DVK_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" >/dev/null
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  work=$(mktemp -d)
  cp "$corpus"* "$work"/
  echo "fuzzing $name for ${seconds}s"
  ./build-fuzz/fuzz/${name}_fuzz -max_total_time="$seconds" -print_final_stats=1 "$work" 2>&1 \
    | grep -E 'stat::number_of_executed_units|ERROR|SUMMARY' || true
  ./build-fuzz/fuzz/${name}_fuzz -runs=0 "$work" >/dev/null 2>&1
  rm -rf "$work"
done
