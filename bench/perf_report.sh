#!/usr/bin/env bash
# The performance report: every figure measured in this one run, each ratio
# between two things measured here, no thresholds.
#   bash bench/perf_report.sh [BUILD_DIR]     (default build, a release build)
# Needs jq and bc. The card's comparison needs openmpt123 and the window's
# line Xvfb (apt install openmpt123 xvfb); each line says so when its tool
# is missing. WINDOW_SECONDS (default 20) sets how long the window runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/vornalisk
[ -f "$build/CMakeCache.txt" ] || { echo "perf_report: no $build (build first)" >&2; exit 2; }
# play.sh configures the build without the benchmarks, and a benchmark left
# from an older build measures older code: turn them on and bring all up to date.
cmake -S . -B "$build" -DVK_BENCH=ON >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" >/dev/null
for tool in jq bc; do
  command -v $tool >/dev/null || { echo "perf_report: needs $tool" >&2; exit 2; }
done
work=$(mktemp -d /dev/shm/vk_perf.XXXXXX)
trap 'rm -rf "$work"' EXIT
ratio() { echo "scale=1; $1 / $2" | bc; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Wall-clock seconds of a command, its output discarded.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 </dev/null
  echo "$EPOCHREALTIME - $start" | bc
}
show() { "$program" --headless --type y "$@"; }

echo "== the whole show headless (median of 5 runs each)"
show --trace "$work/t.tsv" >/dev/null 2>&1 </dev/null
virtual=$(tail -n 1 "$work/t.tsv" | cut -f 2)  # the last picture's time
pictures=$(($(wc -l <"$work/t.tsv") - 1))
for _ in 1 2 3 4 5; do  # interleaved, so that the machine's load falls on all three alike
  seconds show >>"$work/none"
  seconds show --trace "$work/t.tsv" >>"$work/trace"
  rm -rf "$work/frames"
  seconds show --frames "$work/frames" >>"$work/frames.s"
done
# The trace's cost: each run with --trace against the run without it just
# before, one pair at a time (the machine's speed drifts between pairs more
# than the trace costs), 11 pairs besides the five above.
for _ in 1 2 3 4 5 6 7 8 9 10 11; do
  without=$(seconds show)
  with=$(seconds show --trace "$work/t.tsv")
  echo "100 * ($with - $without) / $without" | bc -l >>"$work/trace_pairs"
done
paste -d ' ' "$work/none" "$work/trace" | awk '{ print 100 * ($2 - $1) / $1 }' >>"$work/trace_pairs"
none=$(median <"$work/none")
trace=$(median <"$work/trace")
frames=$(median <"$work/frames.s")
png_bytes=$(du -sb "$work/frames" | cut -f 1)
printf 'no outputs: %.3f s for %.2f s of show, %s times faster than real time\n' \
  "$none" "$virtual" "$(ratio "$virtual" "$none")"
printf 'with --trace: %.3f s, %s times real time; each run %+.1f %% against the run without it just before (median of 16 pairs)\n' \
  "$trace" "$(ratio "$virtual" "$trace")" "$(median <"$work/trace_pairs")"
printf 'with --frames (%d indexed PNGs, %.0f KB each on average, on a tmpfs): %.3f s, %s times real time, %.3f ms a picture\n' \
  "$pictures" "$(echo "$png_bytes / $pictures / 1024" | bc -l)" "$frames" \
  "$(ratio "$virtual" "$frames")" "$(echo "1000 * $frames / $pictures" | bc -l)"

echo
echo "== each part's frame against a plain 64 000-byte copy in the same process (CPU time, Google Benchmark)"
# One benchmark program run per part: the frame and the copy one after the other.
while read -r part bench name; do
  "$build/bench/$bench" --benchmark_filter="^($name|BM_PlainFrameCopy)\$" \
    --benchmark_format=json 2>/dev/null >"$work/b.json"
  ns() {
    jq -r --arg n "$1" '.benchmarks[] | select(.name == $n) |
      .cpu_time * ({"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[.time_unit])' "$work/b.json"
  }
  frame=$(ns "$name") copy=$(ns BM_PlainFrameCopy)
  printf '%-48s %9.0f ns  copy %6.0f ns  %6s copies\n' "$part ($name)" "$frame" "$copy" \
    "$(ratio "$frame" "$copy")"
done <<'PARTS'
opening_text text_bench BM_OpeningTextFrame
tunnel tunnel_bench BM_TunnelPicture
morphing_object morph_bench BM_MorphFrame
track_flight_as_drawn track_bench BM_FlightFrame
closing_greetings text_bench BM_GreetingsTextFrame
PARTS

echo
echo "== the card and the replay against openmpt123, each rendering data/song.mod to a WAV (wall clock, median of 3)"
cp data/song.mod "$work/song.mod"
if command -v openmpt123 >/dev/null; then
  length=$(openmpt123 --info "$work/song.mod" 2>&1 |
    awk -F': ' '/^Duration/ { split($2, t, ":"); print t[1] * 60 + t[2] }')
  for _ in 1 2 3; do
    (cd "$work" && seconds openmpt123 --quiet --render --force --samplerate 44100 --no-float \
      song.mod) >>"$work/mpt"
    seconds "$build/bench/render_song" "$work/song.mod" "$length" "$work/card.wav" >>"$work/card"
  done
  mpt=$(median <"$work/mpt")
  card=$(median <"$work/card")
  printf 'openmpt123: %.3f s for %.1f s of song, %s times real time\n' "$mpt" "$length" \
    "$(ratio "$length" "$mpt")"
  printf 'the card and the replay: %.3f s, %s times real time: %s times as fast as openmpt123\n' \
    "$card" "$(ratio "$length" "$card")" "$(ratio "$mpt" "$card")"
else
  echo "openmpt123 is not installed (apt install openmpt123): no comparison"
  length=64.8
  for _ in 1 2 3; do
    seconds "$build/bench/render_song" "$work/song.mod" "$length" "$work/card.wav" >>"$work/card"
  done
  card=$(median <"$work/card")
  printf 'the card and the replay: %.3f s for %.1f s of song, %s times real time\n' "$card" \
    "$length" "$(ratio "$length" "$card")"
fi

echo
echo "== a user's module: the whole show with data/song.mod given as --module (played as ProTracker"
echo "   plays it, its loudness measured in a pass through the card alone first) against the carried song"
for _ in 1 2 3 4 5 6 7; do  # interleaved, as above
  seconds show >>"$work/carried"
  seconds show --module data/song.mod >>"$work/module"
done
carried=$(median <"$work/carried")
module=$(median <"$work/module")
printf 'carried song %.3f s, --module %.3f s: %s times the carried song'"'"'s time\n' "$carried" "$module" \
  "$(echo "scale=2; $module / $carried" | bc)"
# A short song's render takes milliseconds, in which the process's start,
# the samples' upload and the file's writing weigh most: nine runs each,
# spawned straight from Python (a fork of this shell costs more than a
# millisecond of its own), and the machine's load said with them.
echo "   --music-only, each of bench/module_gen.py's modules alone to a WAV and a FLAC (median of 9;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores)"
python3 bench/module_gen.py "$work/mods" >/dev/null
for mod in "$work"/mods/*.mod; do
  song=$("$program" --info --module "$mod" | awk '/^  length/ { gsub(/[()]/, "", $3); print $3 }')
  read -r wav flac < <(python3 - "$program" "$mod" "$work/alone" <<'PY'
import os, statistics, sys, time
program, module, out = sys.argv[1:]
quiet = [(os.POSIX_SPAWN_OPEN, fd, "/dev/null", os.O_RDWR, 0) for fd in (0, 1, 2)]
def run(form):
    start = time.perf_counter()
    pid = os.posix_spawn(program, [program, "--headless", "--music-only", "--module", module,
                                   "--" + form, out + "." + form], os.environ, file_actions=quiet)
    os.waitpid(pid, 0)
    return time.perf_counter() - start
print(*(statistics.median(run(form) for _ in range(9)) for form in ("wav", "flac")))
PY
)
  printf '%-10s %6.1f s of song: --wav %.4f s, %6s times real time; --flac %.4f s, %6s times\n' \
    "$(basename "$mod")" "$song" "$wav" "$(ratio "$song" "$wav")" "$flac" "$(ratio "$song" "$flac")"
done

echo
echo "== start-up to the first mode-13h picture (median of 7)"
first=$(awk -F'\t' 'NR > 1 && $3 == "13h" { print $1 "\t" $2 "\t" $5; exit }' "$work/t.tsv")
IFS=$'\t' read -r frame at entry <<<"$first"
printf 'virtual: picture %d at %.3f s (running-order entry %d), when a window shows it\n' \
  "$frame" "$at" "$entry"
# From the spawn to that picture's PNG, watched with inotify: nothing slows
# the program. The pictures before the entry are not written, and the file
# appears when the next picture is handed over, a few microseconds later.
name=$(printf 'frame-%06d.png' "$frame")
for _ in 1 2 3 4 5 6 7; do
  rm -rf "$work/first" && mkdir "$work/first"
  "$build/bench/first_picture" "$work/first" "$name" "$program" --headless --type y \
    --start-entry "$entry" --frames "$work/first" 2>/dev/null | tail -n 1
done >"$work/startup"
printf 'headless wall clock from the program'"'"'s start: %.1f ms\n' "$(median <"$work/startup")"

echo
echo "== the window (Xvfb, SDL's disk sound driver playing in real time)"
seconds_window=${WINDOW_SECONDS:-20}
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
  while [ ! -s "$work/display" ]; do sleep 0.1; done
  DISPLAY=":$(cat "$work/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE="$work/sound.raw" "$program" --type y >/dev/null 2>&1 </dev/null &
  pid=$!
  start=$EPOCHREALTIME
  sleep "$seconds_window"
  # utime + stime (fields 14 and 15) of the process and of its main thread.
  ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$1"; }
  process=$(ticks /proc/$pid/stat) main=$(ticks /proc/$pid/task/$pid/stat)
  elapsed=$(echo "$EPOCHREALTIME - $start" | bc)
  kill -TERM $pid
  wait $pid 2>/dev/null || true
  hz=$(getconf CLK_TCK)
  printf 'over %.1f s of show: the main thread %.1f %% of a core, the whole process %.1f %%\n' \
    "$elapsed" "$(echo "100 * $main / $hz / $elapsed" | bc -l)" \
    "$(echo "100 * $process / $hz / $elapsed" | bc -l)"
else
  echo "Xvfb is not installed (apt install xvfb): no window figures"
fi
