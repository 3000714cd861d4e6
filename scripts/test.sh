#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite: the release
# build's tests (with the golden record of the whole show), the same tests
# and the golden record's three whole shows under AddressSanitizer and
# UndefinedBehaviorSanitizer (that build has only the plain form of the loops
# with an AVX2 form), a short run of every fuzz target, and the web build's
# tests (the node build against the golden record, the page in headless
# Chromium against the native program). VK_QUICK=1 runs the release tests
# only; JOBS=N limits the parallel jobs of builds and tests (default: every
# processor).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
bash scripts/setup.sh

echo "== release build and tests"
cmake --preset release -DVK_TESTS=ON -DVK_BENCH=ON >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
[ "${VK_QUICK:-0}" = 1 ] && exit 0

echo "== sanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

echo "== fuzz smoke runs"
FUZZ_SECONDS=${FUZZ_SECONDS:-5} bash scripts/fuzz.sh  # seven targets, as short as six of 6 s were

echo "== web build and tests"
VK_JOBS="$jobs" VK_NATIVE=build/vornalisk bash scripts/web.sh test
