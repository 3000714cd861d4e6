#!/usr/bin/env bash
# Contact sheets of the whole show: renders it headless and writes one PNG per
# running-order entry (OUT/entry-N.png; N = 0 gathers the pictures outside
# the parts), a grid of evenly spaced pictures of that entry.
#
#   bash scripts/contact.sh [OUT] [--count N] [--columns N]   (OUT defaults to build/contact)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/build/contact}
[ $# -gt 0 ] && shift
bash "$here/scripts/setup.sh"
cmake --preset release -S "$here" >/dev/null
cmake --build "$here/build" -j "$(nproc)" --target vornalisk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
env -u ULTRASND "$here/build/vornalisk" --headless --type y --trace "$work/trace.tsv" \
  --frames "$work/frames" >/dev/null </dev/null
python3 "$here/tools/frames/frames.py" contact "$work/trace.tsv" "$work/frames" "$out" "$@"
