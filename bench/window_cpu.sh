#!/usr/bin/env bash
# CPU time of a whole windowed show under a virtual display (Xvfb) with SDL's
# disk sound driver, which plays in real time: user + system against wall.
# Usage: bench/window_cpu.sh [build/vornalisk] [extra options]
set -euo pipefail
binary=${1:-build/vornalisk}
shift || true
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/display" ]; do sleep 0.1; done
DISPLAY=":$(cat "$work/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE="$work/sound.raw" /usr/bin/time -f "%e %U %S" -o "$work/time" \
  "$binary" --type y --verbose "$@" >/dev/null 2>"$work/stderr"
grep -v CRITICAL "$work/stderr" || true
read -r wall user sys <"$work/time"
awk -v w="$wall" -v u="$user" -v s="$sys" \
  'BEGIN { printf "wall %.1f s, user %.1f s, system %.1f s: %.1f%% of one core\n", w, u, s, 100 * (u + s) / w }'
