#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test the program.
set -euo pipefail
packages=(build-essential cmake pkg-config libpng-dev libsdl2-dev googletest libgtest-dev
          libgmock-dev libbenchmark-dev libxxhash-dev libdeflate-dev console-setup-linux sox python3
          python3-numpy
          clang libclang-rt-14-dev xz-utils ffmpeg xvfb xauth xdotool)
bash "$(dirname "$0")/install_missing.sh" "${packages[@]}"
