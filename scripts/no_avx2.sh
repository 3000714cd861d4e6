#!/usr/bin/env bash
# A build with VK_PLAIN_LOOPS (the sanitizer build) is there to run the plain
# form of every loop that also has an AVX2 form, so its program must hold no
# AVX instruction (VEX-encoded, on vector registers) at all: the baseline
# x86-64 build has none. Names the first function that holds one and fails;
# that function has an AVX2 path that does not follow VK_PLAIN_LOOPS
# (gfx/avx2_clone.h, platform/gus/avx2.h).
#
#   scripts/no_avx2.sh BINARY
set -euo pipefail
objdump -d --no-show-raw-insn -C "$1" | awk -F'\t' '
  />:$/ { name = substr($0, index($0, "<")) }
  $2 ~ /^v/ && $2 ~ /%[xyz]mm[0-9]/ { print "an AVX instruction in " name; print $0; found = 1; exit }
  END { exit found }'
