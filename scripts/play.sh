#!/usr/bin/env bash
# Sets up (only what building and playing needs), builds and plays the show in
# a window. Extra arguments go to the program. JOBS=N limits the build's
# parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh play
# The program alone: no tests or benchmarks, whose libraries play does not install.
cmake --preset release -DVK_TESTS=OFF -DVK_BENCH=OFF >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target vornalisk
exec ./build/vornalisk "$@"
