#!/usr/bin/env bash
# The Debian package of a build holds the whole installation and names its
# libraries: made with cpack into a folder of its own, read back with dpkg-deb.
#   bash scripts/package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/vornalisk_*.deb)
status=0
listing=$(dpkg-deb -c "$deb")
for path in ./usr/bin/vornalisk ./usr/libexec/vornalisk/vornalisk ./usr/share/man/man6/vornalisk.6 \
    ./usr/share/applications/vornalisk.desktop ./usr/share/icons/hicolor/scalable/apps/vornalisk.svg \
    ./usr/share/doc/vornalisk/LICENSE; do
  grep -q " $path\$" <<<"$listing" || { echo "the package lacks $path"; status=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libsdl2-2.0-0; do
  grep -q "$lib" <<<"$depends" || { echo "the package does not depend on $lib: $depends"; status=1; }
done
[ "$(dpkg-deb -f "$deb" Recommends)" = ffmpeg ] || { echo "the package does not recommend ffmpeg"; status=1; }
exit $status
