#!/usr/bin/env bash
# The tables the web build computes (with double where the native program
# uses the x87's 80-bit reals) are the native program's, byte for byte.
#   web/tests/tables_test.sh NATIVE WEB
set -euo pipefail
native=$1
web=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for bin in native web; do
  env -u ULTRASND "${!bin}" --headless --type y --input esc:down@0 \
    --dump-tables "$work/$bin" >/dev/null </dev/null
done
if ! diff -r "$work/native" "$work/web"; then
  echo "the web build's tables differ from the native program's"
  exit 1
fi
echo "$(ls "$work/web" | wc -l) table files identical"
