#!/usr/bin/env bash
# Sets up, builds and plays the show in a window. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target vornalisk
exec ./build/vornalisk "$@"
