#!/usr/bin/env bash
# The layers point one way: each room of the program includes only its own
# headers and those of the rooms below it. Lists every include that points
# upwards and fails when there is one.
#
#   platform   the emulated PC: nothing of the show
#   music      the card's interface, the replay, the clocks
#   gfx        screen, palettes, text layer (reads the music clocks)
#   effects, morph   the parts (neither sees the other)
#   startup    entry, dialogue, running order: the only room that knows the order
#
# The show's rooms see the machine only through its seam, platform/pc.h.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [platform]="platform"
  [music]="music data"
  [gfx]="gfx music data"
  [effects]="effects gfx music data"
  [morph]="morph gfx music data"
  [startup]="startup effects morph gfx music data"
)
seam="platform/pc.h"

status=0
for room in "${!allowed[@]}"; do
  [ -d "$room" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$text")
    top=${target%%/*}
    ok=no
    for a in ${allowed[$room]}; do [ "$top" = "$a" ] && ok=yes; done
    [ "$room" != platform ] && [ "$target" = "$seam" ] && ok=yes
    if [ "$ok" = no ]; then
      echo "$file:$line: $room includes $target"
      status=1
    fi
  done < <(grep -rnE '^\s*#\s*include "[^"]+/' "$room" --include='*.h' --include='*.cpp' || true)
done
exit $status
