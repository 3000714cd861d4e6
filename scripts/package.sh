#!/usr/bin/env bash
# Builds the program in a release folder of its own (build-package/: no tests,
# no benchmarks) and makes a Debian package of its installation (the
# program, the window program, the manual page, the desktop entry, the icon,
# the licences), its dependencies found from the programs themselves.
#   bash scripts/package.sh        the .deb's path is printed last
# Install it with `sudo apt install ./build-package/vornalisk_*.deb`, remove
# it with `sudo apt remove vornalisk`. JOBS=N limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DVK_TESTS=OFF -DVK_BENCH=OFF >/dev/null
cmake --build build-package -j "${JOBS:-$(nproc)}"
(cd build-package && cpack -G DEB >/dev/null)
ls -1 build-package/vornalisk_*.deb | tail -n 1
