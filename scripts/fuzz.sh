#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each from its committed
# seed corpus (fuzz/corpus/NAME) with its dictionary (fuzz/NAME.dict).
#   FUZZ_SECONDS=N   each target runs N seconds (default 20), or
#   FUZZ_EXECS=N     each target runs N inputs (it takes the place of the time;
#                    with FUZZ_SECONDS too, a target stops at whichever comes first)
#   FUZZ_JOBS=N      N fuzzing processes a target (libFuzzer's -fork); default 1
#   FUZZ_TARGETS="a b"  only these targets (default: every fuzz/*_fuzz.cpp)
#   FUZZ_PARALLEL=1  the targets at the same time rather than one after another
# Each target gives libFuzzer its own largest input (-max_len, see
# fuzz/rig.h). Prints, for each target, the inputs run, the rate and what was
# found. Every finding fails the script: a crash, a sanitizer's report (the
# fuzz build stops at every one), a leak, an input that runs past the
# timeout below or past libFuzzer's memory limit, in forked jobs too; its
# input stays in build-fuzz/findings/NAME/ (until the next run of NAME).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
execs=${FUZZ_EXECS:-}
jobs=${FUZZ_JOBS:-1}
interrupted=72  # what a fuzzer stopped by SIGINT or SIGTERM exits with
timeout_s=30    # one input running longer is a finding (a hang)
cores=$(nproc)
build_jobs=${JOBS:-$((cores < 6 ? cores : 6))}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVK_FUZZ=ON \
  -DVK_TESTS=OFF -DVK_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$build_jobs" >/dev/null
targets=${FUZZ_TARGETS:-$(for f in fuzz/*_fuzz.cpp; do basename "$f" _fuzz.cpp; done)}
summaries=$(mktemp -d)
# Runs one target; its line (and what it found) goes to $summaries/NAME.
run_target() {
  local name=$1 work findings log start end status runs rate corpus budget
  local args=(-print_final_stats=1 -close_fd_mask=3 -timeout="$timeout_s")
  work=$(mktemp -d)
  findings=build-fuzz/findings/$name
  rm -rf "$findings"  # this run's findings only
  mkdir -p "$findings"
  if [ -d "fuzz/corpus/$name" ]; then cp "fuzz/corpus/$name"/* "$work"/; fi
  args+=(-artifact_prefix="$findings/" -interrupt_exitcode="$interrupted")
  [ -f "fuzz/$name.dict" ] && args+=(-dict="fuzz/$name.dict")
  if [ -n "$execs" ]; then
    budget="$execs inputs"
    args+=(-runs="$execs")
    if [ -n "${FUZZ_SECONDS:-}" ]; then
      budget="$budget or ${seconds}s"
      args+=(-max_total_time="$seconds")
    fi
  else
    budget="${seconds}s"
    args+=(-max_total_time="$seconds")
  fi
  if [ "$jobs" -gt 1 ]; then
    # Forked jobs ignore timeouts and running out of memory unless told not to.
    args+=(-fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
    budget="$budget, $jobs jobs"
  fi
  log=$(mktemp)
  start=$(date +%s.%N)
  status=0
  "./build-fuzz/fuzz/${name}_fuzz" "${args[@]}" "$work" >"$log" 2>&1 || status=$?
  end=$(date +%s.%N)
  # One process reports its own count; forked jobs report theirs as they merge.
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)
  [ -z "$runs" ] && runs=$(grep -oE '^#[0-9]+' "$log" | tr -d '#' | sort -n | tail -1 || true)
  rate=$(awk -v r="${runs:-0}" -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", r / (e - s) }')
  corpus=$(find "$work" -type f | wc -l)
  # A slow input is reported, not a finding; anything else libFuzzer or a
  # sanitizer wrote is (UBSan's "runtime error" too, should a build ever go on after one).
  found=$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)
  if grep -qE '==[0-9]+==ERROR|runtime error:|^SUMMARY: |Test unit written' "$log"; then found=$((found + 1)); fi
  {
    if { [ "$status" -eq "$interrupted" ] || [ "$status" -gt 128 ]; } && [ "$found" -eq 0 ]; then
      # Stopped from outside (a signal, Ctrl+C): not a finding, but not a whole run either.
      echo "fuzz $name ($budget): STOPPED after ${runs:-?} inputs, nothing found before"
    elif [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
      echo "fuzz $name ($budget): FOUND something after ${runs:-?} inputs; see $findings/"
      grep -E 'ERROR|runtime error:|SUMMARY|Test unit written' "$log" | head -5 || true
      cp "$log" "$findings/log.txt"
    else
      echo "fuzz $name ($budget): ${runs:-?} inputs in $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", e - s }')s, $rate a second, nothing found (corpus $corpus)"
    fi
  } >"$summaries/$name"
  rm -rf "$work" "$log"
}
for name in $targets; do
  if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
    run_target "$name" &
  else
    run_target "$name"
    cat "$summaries/$name"
  fi
done
wait
failed=0
for name in $targets; do
  [ "${FUZZ_PARALLEL:-0}" = 1 ] && cat "$summaries/$name"
  grep -qE 'FOUND|STOPPED' "$summaries/$name" && failed=1
done
rm -rf "$summaries"
exit "$failed"
