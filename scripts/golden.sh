#!/usr/bin/env bash
# The golden record of the whole show: for three fixed inputs, the picture
# trace, the music trace and a hash of the audio samples.
#
#   scripts/golden.sh write BINARY   regenerate tests/golden/ (commit it, saying why it changed)
#   scripts/golden.sh check BINARY   compare a run with the record; fails on any difference
set -euo pipefail
mode=$1
bin=$2
here=$(cd "$(dirname "$0")/.." && pwd)
golden=$here/tests/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=("sound:--type y" "mute:--type n" "esc:--type y --input esc:down@0")
music_trace=""
if "$bin" --help | grep -q -- --music-trace; then music_trace=yes; fi

status=0
for c in "${cases[@]}"; do
  name=${c%%:*}
  args=${c#*:}
  extra=(--trace "$work/$name.trace.tsv" --wav "$work/$name.wav")
  [ -n "$music_trace" ] && extra+=(--music-trace "$work/$name.music.tsv")
  # shellcheck disable=SC2086
  env -u ULTRASND XDG_CONFIG_HOME="$work/config" "$bin" --headless $args "${extra[@]}" >"$work/$name.console" </dev/null
  # The samples only: the header is checked by the capture tests.
  tail -c +45 "$work/$name.wav" | sha256sum | cut -d' ' -f1 >"$work/$name.wav.sha256"
  rm "$work/$name.wav"
  for f in "$work/$name".*; do
    base=$(basename "$f")
    if [ "$mode" = write ]; then
      xz -9 -c "$f" >"$golden/$base.xz"
    elif ! xz -dc "$golden/$base.xz" 2>/dev/null | cmp -s - "$f"; then
      echo "golden record differs: $base"
      xz -dc "$golden/$base.xz" 2>/dev/null | diff - "$f" | head -n 6 || true
      status=1
    fi
  done
done
[ "$mode" = write ] && echo "wrote the golden record to $golden"
exit $status
