#!/usr/bin/env bash
# The show as a web page: one folder of static files that any web server (or
# static host) can serve, no special headers, no server code.
#
#   bash scripts/web.sh          install what is missing, build the page into build-web/
#   bash scripts/web.sh serve    build, then serve build-web/ on 127.0.0.1 (PORT, default 8000)
#   bash scripts/web.sh test     build, then run the web tests against the native
#                                program (VK_NATIVE, default build/vornalisk, built already)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web        # the page: index.html, page.js, worker.js, worklet.js, vornalisk.js/.wasm
cmake_dir=$root/build-emscripten  # the build tree, and the same program for node (node/)
jobs=${VK_JOBS:-$(nproc)}
# Debian's emscripten runs its tools under node and finds acorn here.
export NODE_PATH=/usr/share/nodejs

packages=(emscripten node-acorn libxxhash-dev libcli11-dev python3 chromium firefox-esr cmake)
# node and npm may come from another package of nodejs than Debian's.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
bash scripts/install_missing.sh "${packages[@]}"

# build-web/ holds only what is served (an older layout kept the build tree in it).
rm -rf "$out/cmake"
emcmake cmake -S . -B "$cmake_dir" -DCMAKE_BUILD_TYPE=Release -DVK_PAGE_DIR="$out" >/dev/null
cmake --build "$cmake_dir" -j "$jobs"

case "${1:-build}" in
  build)
    echo "The page is in $out (index.html, page.js, worker.js, worklet.js, vornalisk.js, vornalisk.wasm,"
    echo "vornalisk.svg): copy those files to any web server, or run: bash scripts/web.sh serve"
    ;;
  serve)
    port=${PORT:-8000}
    echo "Serving the page at http://127.0.0.1:$port/ (Ctrl+C stops)"
    echo "Options go in the address, as on the command line: http://127.0.0.1:$port/?type=y&start-entry=2"
    cd "$out"
    exec python3 -m http.server --bind 127.0.0.1 "$port"
    ;;
  test)
    native=$(realpath "${VK_NATIVE:-build/vornalisk}")
    echo "== web: the node build's whole show against the golden record"
    bash scripts/golden.sh check "$cmake_dir/node/vornalisk"
    echo "== web: the node build's tables against the native program's"
    bash web/tests/tables_test.sh "$native" "$cmake_dir/node/vornalisk"
    echo "== web: the page in headless Chromium against the native program"
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
    VK_NATIVE=$native VK_PAGE_DIR=$out node --test web/tests/page_test.mjs
    echo "== web: the page in headless Firefox against the native program"
    VK_BROWSER=firefox VK_NATIVE=$native VK_PAGE_DIR=$out node --test web/tests/page_test.mjs
    ;;
  *)
    echo "usage: bash scripts/web.sh [build|serve|test]" >&2
    exit 2
    ;;
esac
