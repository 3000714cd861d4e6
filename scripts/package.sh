#!/usr/bin/env bash
# Builds the release program and makes a Debian package of its installation
# (the program, the window program, the manual page, the desktop entry, the
# icon, the licences), its dependencies found from the programs themselves.
#   bash scripts/package.sh        the .deb in build/, its name printed last
# Install it with `apt install ./build/vornalisk_*.deb`, remove it with
# `apt remove vornalisk`.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-6}" --target vornalisk vornalisk_window
(cd build && cpack -G DEB >/dev/null)
ls -1 build/vornalisk_*.deb | tail -n 1
