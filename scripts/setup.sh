#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks.
#   bash scripts/setup.sh play   what building and playing the show needs
#   bash scripts/setup.sh        that, and what the tests, benchmarks and fuzzing need
set -euo pipefail
play=(build-essential cmake pkg-config libpng-dev libsdl2-dev libxxhash-dev libdeflate-dev libcli11-dev)
tests=(googletest libgtest-dev libgmock-dev libbenchmark-dev console-setup-linux sox python3
       python3-numpy clang libclang-rt-14-dev xz-utils ffmpeg xvfb xauth xdotool)
case "${1:-all}" in
  play) bash "$(dirname "$0")/install_missing.sh" "${play[@]}" ;;
  all) bash "$(dirname "$0")/install_missing.sh" "${play[@]}" "${tests[@]}" ;;
  *) echo "usage: setup.sh [play]" >&2; exit 2 ;;
esac
