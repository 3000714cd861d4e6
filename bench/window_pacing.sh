#!/usr/bin/env bash
# How the window keeps up, on a virtual display (Xvfb, no refresh limit)
# with SDL's disk sound driver (which takes the sound in real time): the
# pictures the show made and the window showed, the sound's underruns, and
# the CPU of the main thread and of the whole process, over SECONDS_TO_WATCH seconds of the
# show (default 20; 0 for the whole show).
# Usage: bench/window_pacing.sh [build/vornalisk] [extra options]
#   SECONDS_TO_WATCH=N   how long to watch (0: the whole show)
#   VSYNC=0        present without waiting for the display (SDL_RENDER_VSYNC)
set -euo pipefail
binary=${1:-build/vornalisk}
shift || true
watch=${SECONDS_TO_WATCH:-20}
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/display" ]; do sleep 0.1; done
env DISPLAY=":$(cat "$work/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE="$work/sound.raw" ${VSYNC:+SDL_RENDER_VSYNC=$VSYNC} \
  "$binary" --type y --verbose "$@" >/dev/null 2>"$work/stderr" &
pid=$!
tick=$(getconf CLK_TCK)
start=$(date +%s.%N)
main=0 all=0
while kill -0 "$pid" 2>/dev/null; do
  # utime + stime, fields 14 and 15 (the name in field 2 has no spaces here)
  if m=$(awk '{print $14 + $15}' "/proc/$pid/task/$pid/stat" 2>/dev/null) &&
     a=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null); then
    main=$m all=$a
    now=$(date +%s.%N)
  fi
  if [ "$watch" != 0 ] && awk -v s="$start" -v n="$(date +%s.%N)" -v w="$watch" 'BEGIN { exit !(n - s >= w) }'; then
    kill -INT "$pid"
    break
  fi
  sleep 0.2
done
wait "$pid" || true
grep -v CRITICAL "$work/stderr" | grep -v "ran dry" || true
awk -v s="$start" -v n="$now" -v m="$main" -v a="$all" -v t="$tick" '
  BEGIN { w = n - s; printf "over %.1f s: main thread %.1f%% of a core, whole process %.1f%%\n", w, 100 * m / t / w, 100 * a / t / w }'
grep -o "[0-9]* of [0-9]* pictures shown" "$work/stderr" |
  awk '{ printf "pictures shown: %.1f%%\n", 100 * $1 / $3 }'
