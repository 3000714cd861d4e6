#!/usr/bin/env bash
# The performance report: ratios measured in this one run, no thresholds.
#   bash bench/perf_report.sh [BUILD_DIR]     (default build, a release build)
# Needs jq; openmpt123 (apt install openmpt123) and strace for two of the
# lines, which say so when the tool is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/vornalisk
[ -x "$program" ] || { echo "perf_report: no $program (build first)" >&2; exit 2; }
command -v jq >/dev/null || { echo "perf_report: needs jq" >&2; exit 2; }
work=$(mktemp -d /dev/shm/vk_perf.XXXXXX)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
ratio() { echo "scale=1; $1 / $2" | bc; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "== the whole show, headless, no outputs"
"$program" --headless --type y --trace "$work/t.tsv" >/dev/null
virtual=$(tail -n 1 "$work/t.tsv" | cut -f 2)  # the last picture's time
for _ in 1 2 3 4 5; do
  start=$(now)
  "$program" --headless --type y >/dev/null
  echo "$(now) - $start" | bc
done >"$work/show"
wall=$(median <"$work/show")
printf 'virtual length %.2f s, wall clock %.3f s (median of 5): %s times faster than real time\n' \
  "$virtual" "$wall" "$(ratio "$virtual" "$wall")"

echo
echo "== each part's frame against a plain 64 000-byte copy (CPU time, Google Benchmark)"
bench_ns() {  # PROGRAM NAME: the benchmark's CPU time in nanoseconds
  "$build/bench/$1" --benchmark_filter="^$2\$" --benchmark_format=json 2>/dev/null |
    jq -r --arg n "$2" '.benchmarks[] | select(.name == $n) |
      .cpu_time * ({"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[.time_unit])'
}
copy=$(bench_ns tunnel_bench BM_PlainFrameCopy)
printf '%-44s %12.0f ns\n' "plain 64 000-byte copy" "$copy"
while read -r part bench name; do
  ns=$(bench_ns "$bench" "$name")
  printf '%-44s %12.0f ns  %8s copies\n' "$part ($name)" "$ns" "$(ratio "$ns" "$copy")"
done <<'PARTS'
opening_text text_bench BM_OpeningTextFrame
tunnel tunnel_bench BM_TunnelPicture
morphing_object morph_bench BM_MorphFrame
track_flight track_bench BM_FlightFrame
closing_greetings text_bench BM_GreetingsTextFrame
PARTS

echo
echo "== the card's synthesis against openmpt123 rendering data/song.mod at 44.1 kHz"
card_x=$("$build/bench/gus_bench" --benchmark_filter='^BM_VoiceSamples/14/0$' \
  --benchmark_format=json 2>/dev/null | jq -r '.benchmarks[0].realtime_x')
printf 'card, 14 voices sounding at 44.1 kHz: %.0f times real time\n' "$card_x"
if command -v openmpt123 >/dev/null; then
  cp data/song.mod "$work/song.mod"
  length=$(openmpt123 --info "$work/song.mod" 2>&1 |
    awk -F': ' '/^Duration/ { split($2, t, ":"); print t[1] * 60 + t[2] }')
  for _ in 1 2 3; do
    start=$(now)
    openmpt123 --quiet --render --force --samplerate 44100 --no-float "$work/song.mod" >/dev/null
    echo "$(now) - $start" | bc
  done >"$work/mpt"
  mpt_wall=$(median <"$work/mpt")
  mpt_x=$(ratio "$length" "$mpt_wall")
  printf 'openmpt123, %.1f s of song to a 16-bit WAV: %.3f s (median of 3), %.0f times real time\n' \
    "$length" "$mpt_wall" "$mpt_x"
  printf 'the card synthesises %s times as fast as openmpt123 renders\n' "$(ratio "$card_x" "$mpt_x")"
else
  echo "openmpt123 is not installed (apt install openmpt123): no comparison"
fi

echo
echo "== start-up to the first mode-13h picture"
first=$(awk -F'\t' 'NR > 1 && $3 == "13h" { print $1 "\t" $2 "\t" $5; exit }' "$work/t.tsv")
IFS=$'\t' read -r frame at entry <<<"$first"
printf 'virtual: picture %d at %.3f s (running-order entry %d), when a window shows it\n' \
  "$frame" "$at" "$entry"
if command -v strace >/dev/null; then
  # From the program's exec to its opening that picture's PNG; the pictures
  # before the entry are not written, so only the start-up's work is timed.
  for _ in 1 2 3 4 5; do
    rm -rf "$work/frames"
    strace -f -ttt -e trace=execve,openat -o "$work/strace" \
      "$program" --headless --type y --start-entry "$entry" --frames "$work/frames" \
      >/dev/null 2>&1 || true
    awk -v png="$(printf 'frame-%06d.png' "$frame")" '
      /execve\(/ && !s { s = $2 }
      index($0, png) && /openat/ { print ($2 - s) * 1000; exit }' "$work/strace"
  done >"$work/startup"
  printf 'headless wall clock: %.1f ms from exec (median of 5, under strace)\n' \
    "$(median <"$work/startup")"
else
  echo "strace is not installed: no wall-clock start-up time"
fi
