#!/usr/bin/env bash
# Sets up (only what building and playing need), builds and plays the show in
# a window. Extra arguments go to the program. JOBS=N limits the build's
# parallel jobs (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh play
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target vornalisk
exec ./build/vornalisk "$@"
