#!/usr/bin/env bash
# The window's CPU under a virtual display (Xvfb) with SDL's disk sound
# driver (which plays in real time): the main thread's and the whole
# process's share of a core over WINDOW_SECONDS of the show, from the 2nd
# second on (past the start-up). Beside it, measured the same way on the same
# display, the bare window of bench/tools/window_floor.cpp: the same picture
# size, window and drawing at 70 pictures a second with nothing else, what
# the renderer costs anyway. Several programs are measured in turns, ROUNDS
# times, so that the machine's load falls on all alike; then the medians.
# Usage: bench/window_cpu.sh [build/vornalisk ...]
#   WINDOW_SECONDS=N  (default 20)   ROUNDS=N  (default 3)
#   VSYNC=0           present without waiting for the display (SDL_RENDER_VSYNC)
#   FLOOR=path        the bare window (default build/bench/window_floor; none: skip it)
set -euo pipefail
[ $# -gt 0 ] || set -- build/vornalisk
seconds=${WINDOW_SECONDS:-20}
rounds=${ROUNDS:-3}
floor=${FLOOR:-build/bench/window_floor}
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE="$work/sound.raw"
[ -z "${VSYNC:-}" ] || export SDL_RENDER_VSYNC=$VSYNC
hz=$(getconf CLK_TCK)
# utime + stime (fields 14 and 15, counted after the name's closing bracket).
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$1"; }
# Runs a command; prints "main% process%" over `seconds` from its 2nd second.
measure() {
  "$@" >/dev/null 2>"$work/stderr" </dev/null &
  local pid=$!
  sleep 2
  local m0 p0 t0 m1 p1 t1
  m0=$(ticks /proc/$pid/task/$pid/stat) p0=$(ticks /proc/$pid/stat) t0=$EPOCHREALTIME
  sleep "$seconds"
  m1=$(ticks /proc/$pid/task/$pid/stat) p1=$(ticks /proc/$pid/stat) t1=$EPOCHREALTIME
  kill -INT $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  echo "100 * ($m1 - $m0) / $hz / ($t1 - $t0); 100 * ($p1 - $p0) / $hz / ($t1 - $t0)" |
    bc -l | xargs printf '%.1f %.1f\n'
}
programs=("$@")
[ "$floor" = none ] || [ ! -x "$floor" ] || programs+=("$floor")
for round in $(seq "$rounds"); do
  for i in "${!programs[@]}"; do
    p=${programs[$i]}
    if [ "$p" = "$floor" ]; then
      figures=$(measure "$p" $((seconds + 4)) sharp 70)
    else
      figures=$(measure "$p" --type y)
    fi
    echo "$figures" >>"$work/$i"
    read -r m a <<<"$figures"
    printf 'round %d, %s: main thread %s %% of a core, whole process %s %%\n' "$round" "$p" "$m" "$a"
  done
done
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for i in "${!programs[@]}"; do
  printf 'median of %d over %s s, %s: main thread %s %% of a core, whole process %s %%\n' \
    "$rounds" "$seconds" "${programs[$i]}" "$(cut -d' ' -f1 "$work/$i" | median)" \
    "$(cut -d' ' -f2 "$work/$i" | median)"
done
