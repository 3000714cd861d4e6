#!/usr/bin/env bash
# The web page's figures, measured in this run, no thresholds: the wasm's
# size (gzipped), the time from the start click to the first mode-13h
# picture, each running-order entry's cost a picture in the browser against
# the native program's, the sound's underruns over the whole show (also with
# the page's main thread busy or the CPU slowed), and the page's memory over ten plays.
#   bash bench/web_bench.sh [BUILD_DIR]   (default build: a release build with
#                                          bench/; the page from scripts/web.sh)
# Needs jq; the whole show plays three times in real time (about 70 s each:
# plain, with the main thread stalled, with the page slowed), the native
# program's paced run beside the first, then ten new pages as far as their
# first mode-13h picture, then ten short plays.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
page=build-web
[ -f "$page/vornalisk.wasm" ] || { echo "web_bench: no $page (bash scripts/web.sh first)" >&2; exit 2; }
[ -x "$build/bench/show_parts_bench" ] || { echo "web_bench: no $build/bench/show_parts_bench" >&2; exit 2; }
command -v jq >/dev/null || { echo "web_bench: needs jq" >&2; exit 2; }
[ -d web/node_modules ] || (cd web && npm ci --no-audit --no-fund --loglevel=error)

echo "== the page's files"
for f in vornalisk.wasm vornalisk.js page.js worker.js worklet.js index.html; do
  printf '%-16s %8d bytes, %8d gzipped\n' "$f" "$(wc -c <"$page/$f")" "$(gzip -9 -c "$page/$f" | wc -c)"
done

echo
echo "== the whole show in headless Chromium (real time), and natively paced beside it"
paced_json=$(mktemp)
trap 'rm -f "$paced_json"' EXIT
env -u ULTRASND "$build/bench/show_parts_bench" --benchmark_filter=Paced --benchmark_format=json \
  >"$paced_json" 2>/dev/null &
paced_pid=$!
web=$(node bench/web_bench.mjs "$page")
wait "$paced_pid"
paced=$(cat "$paced_json")
native=$(env -u ULTRASND "$build/bench/show_parts_bench" --benchmark_filter=WholeShow \
  --benchmark_format=json 2>/dev/null)
# The same wasm flat out under node: the code's own speed, without the pacing.
wasm=$(env -u ULTRASND node --no-experimental-fetch build-emscripten/node/show_parts_node.js 2>/dev/null || echo '{}')
echo "$web" | jq -r '"pictures \(.pictures), ended: \(.state) \(.message), drawn with \(.drawing)",
  "first mode-13h picture \(.firstGraphicsMs | floor) ms after the click (its virtual time: \(.firstGraphicsVirtualS) s)",
  "  in five new pages clicked as soon as the card shows: \(.firstAtOnce | map(tostring) | join(", ")) ms; clicked 2 s after: \(.firstSettled | map(tostring) | join(", ")) ms",
  "the show'"'"'s thread'"'"'s CPU time over the whole show: \(.workerMs / 1000) s, \(.workerMs * 1000 / .pictures | floor) us a picture; of that the show'"'"'s own work \(([.entries[] | .ms] | add) * 1000 / ([.entries[] | .pictures] | add) | floor) us and what the host hands over, as its turns measure it, \(([.entries[] | .hostMs] | add) * 1000 / ([.entries[] | .pictures] | add) | floor) us: the rest is the browser'"'"'s, on the page'"'"'s behalf (a canvas frame'"'"'s composition, the turns, the messages)",
  "underruns \(.underruns | length) in all, \([.underruns[] | select(. > 1)] | length) after the first second: \(.underruns | map(. * 1000 | floor / 1000))",
  "underruns with a 150 ms task on the main thread every second: \(.stalled | length) \(.stalled | map(. * 1000 | floor / 1000))",
  "underruns with the CPU slowed 4x (the main thread by Chromium; the show'"'"'s worker by the page itself, each of its turns drawn out fourfold, as Chromium refuses to slow a worker; not the audio thread): \(.throttled | length) \(.throttled | map(. * 1000 | floor / 1000))",
  "the page'"'"'s renderer after each of ten short plays in one page (Esc held; collected first), resident: \(.memory | map(.rss | tostring) | join(", ")) MB",
  "  of that its own (not the shared libraries): \(.memory | map(.own | tostring) | join(", ")) MB",
  "  spread after the first play: \(.memory[1:5] | map(.own) | max - min) MB over five plays, \(.memory[1:] | map(.own) | max - min) MB over ten",
  "  of that the program'"'"'s wasm memory: \(.memory | map(.wasm | tostring) | join(", ")) MB; the page'"'"'s and its worker'"'"'s JavaScript heaps: \(.memory | map(.js | tostring) | join(", ")) MB"'
echo
echo "a picture's cost, by running-order entry: the show's own work in the browser and"
echo "natively (headless, no outputs) flat out and paced (sleeping at each picture until it is"
echo "due, as the page and the window do); the same wasm flat out under node, against native"
echo "flat out; and the web host's own work in the page, as a visitor's page does it (no trace:"
echo "keeping the picture, handing over the sound, drawing at every display refresh, sending"
echo "the page's news)"
printf '%-6s %9s %11s %10s %6s %10s %6s %8s %6s %9s\n' entry pictures "browser us" "native us" \
  ratio "paced us" ratio "node us" ratio "host us"
ratio() { echo "scale=2; $1 / $2" | bc 2>/dev/null || echo -; }
for entry in $(echo "$web" | jq -r '.entries | keys[]' | sort -n); do
  pictures=$(echo "$web" | jq -r ".entries[\"$entry\"].pictures")
  browser=$(echo "$web" | jq -r ".entries[\"$entry\"] | .ms * 1000 / .pictures")
  host=$(echo "$web" | jq -r ".entries[\"$entry\"] | .hostMs * 1000 / .pictures")
  native_us=$(echo "$native" | jq -r ".benchmarks[0][\"entry${entry}_us\"] // 0")
  paced_us=$(echo "$paced" | jq -r ".benchmarks[0][\"entry${entry}_us\"] // 0")
  node_us=$(echo "$wasm" | jq -r ".entry${entry}_us // 0")
  printf '%-6s %9d %11.1f %10.1f %6s %10.1f %6s %8.1f %6s %9.1f\n' "$entry" "$pictures" "$browser" \
    "$native_us" "$(ratio "$browser" "$native_us")" "$paced_us" "$(ratio "$browser" "$paced_us")" \
    "$node_us" "$(ratio "$node_us" "$native_us")" "$host"
done
