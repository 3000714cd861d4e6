#!/usr/bin/env bash
# The C++ sources as clang-format lays them out (.clang-format):
#   bash scripts/format.sh          fails, listing the files it would change
#   bash scripts/format.sh apply    rewrites them in place
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format.sh: clang-format is not installed" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h')
case "${1:-check}" in
  apply) clang-format -i "${files[@]}" ;;
  check)
    status=0
    for f in "${files[@]}"; do
      if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
        echo "$f: not as clang-format lays it out (bash scripts/format.sh apply)"
        status=1
      fi
    done
    exit $status ;;
  *) echo "usage: format.sh [check|apply]" >&2; exit 2 ;;
esac
