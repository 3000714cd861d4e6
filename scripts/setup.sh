#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks (on a machine without apt-get,
# install_missing.sh checks what the packages give and names what is missing).
#   bash scripts/setup.sh play   what building and playing the show needs
#   bash scripts/setup.sh        that, and what the tests, benchmarks and fuzzing need
#                                (the web build's own tools: scripts/web.sh)
set -euo pipefail
play=(
  build-essential=command:c++,command:make
  cmake=command:cmake
  pkg-config=command:pkg-config
  libpng-dev=pkg-config:libpng
  libsdl2-dev=pkg-config:sdl2
  libxxhash-dev=header:xxhash.h
  libdeflate-dev=header:libdeflate.h
  libcli11-dev=header:CLI/CLI.hpp
)
tests=(
  googletest=file:/usr/src/googletest
  libgtest-dev=header:gtest/gtest.h
  libgmock-dev=header:gmock/gmock.h
  libbenchmark-dev=header:benchmark/benchmark.h
  console-setup-linux=file:/usr/share/consolefonts/Lat15-VGA16.psf.gz
  python3=command:python3
  python3-numpy=python:numpy
  sox=command:sox
  xz-utils=command:xz
  ffmpeg=command:ffmpeg,command:ffprobe
  clang=command:clang
  clang-format=command:clang-format
  libclang-rt-14-dev='file:/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
  xvfb=command:Xvfb
  xauth=command:xauth
  xdotool=command:xdotool
  desktop-file-utils=command:desktop-file-validate
)
case "${1:-all}" in
  play) bash "$(dirname "$0")/install_missing.sh" "${play[@]}" ;;
  all) bash "$(dirname "$0")/install_missing.sh" "${play[@]}" "${tests[@]}" ;;
  *) echo "usage: setup.sh [play]" >&2; exit 2 ;;
esac
