#!/usr/bin/env bash
# The layers point one way: each folder of the program includes only its own
# headers and those of the folders below it, and no two files include each
# other. Lists every include that breaks this and fails when there is one.
#
#   platform   the emulated PC: nothing of the show
#   music      the card's interface, the replay, the clocks
#   gfx        screen, palettes, text layer (reads the music clocks)
#   effects, morph   the parts (neither sees the other)
#   startup    entry, dialogue, running order: the only room that knows the order
#   image      PNG encoding: nothing of the show, nothing of the hosts
#   frontend, web    the hosts: the machine, the PNG library, and of the show
#              only its entry and what it publishes for hosts (and the
#              module reader, which checks a user's module before it starts)
#   tools      the data's makers: the show's own headers, never a host's
#   tests, bench, fuzz   everything
#
# The show's rooms see the machine only through its seam, platform/pc.h, and
# its other half for the people who study the show, platform/pc_study.h.
set -euo pipefail
cd "$(dirname "$0")/.."

show_for_hosts="startup/program_entry.h startup/published.h startup/run_state.h music/module_layout.h"
declare -A allowed=(
  [platform]="platform"
  [music]="music data"
  [gfx]="gfx music data"
  [effects]="effects gfx music data"
  [morph]="morph gfx music data"
  [startup]="startup effects morph gfx music data"
  [image]="image"
  [frontend]="frontend platform image $show_for_hosts"
  [web]="web frontend platform image $show_for_hosts"
  [tools]="tools image startup effects morph gfx music data"
)
seam="platform/pc.h"
study="platform/pc_study.h"  # the seam's other half: what the show publishes
show_rooms=" music gfx effects morph startup "

status=0
for room in "${!allowed[@]}"; do
  [ -d "$room" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$text")
    top=${target%%/*}
    ok=no
    for a in ${allowed[$room]}; do
      # an entry with a slash names one header, one without a whole folder
      if [ "${a#*/}" != "$a" ]; then [ "$target" = "$a" ] && ok=yes; else [ "$top" = "$a" ] && ok=yes; fi
    done
    [[ "$show_rooms" == *" $room "* ]] && { [ "$target" = "$seam" ] || [ "$target" = "$study" ]; } && ok=yes
    if [ "$ok" = no ]; then
      echo "$file:$line: $room includes $target"
      status=1
    fi
  done < <(grep -rnE '^\s*#\s*include "[^"]+/' "$room" --include='*.h' --include='*.cpp' --include='*.inc' || true)
done

# The show's rooms see no platform header but the seam.
for room in $show_rooms; do
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$text")
    if [ "${target%%/*}" = platform ] && [ "$target" != "$seam" ] && [ "$target" != "$study" ]; then
      echo "$file:$line: $room includes $target (only $seam and $study)"
      status=1
    fi
  done < <(grep -rnE '^\s*#\s*include "platform/' "$room" --include='*.h' --include='*.cpp' || true)
done

# No two files include each other.
pairs=$(grep -rnoE '^\s*#\s*include "[^"]+"' --include='*.h' --include='*.cpp' \
          platform music gfx effects morph startup image frontend web tools tests bench fuzz 2>/dev/null |
        sed -E 's/^([^:]+):[0-9]+:.*"([^"]+)"/\1 \2/' | sort -u)
while read -r a b; do
  [ -n "$a" ] || continue
  if grep -qx "$b $a" <<<"$pairs"; then
    echo "$a and $b include each other"
    status=1
  fi
done <<<"$pairs"
exit $status
