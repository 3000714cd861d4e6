#!/usr/bin/env bash
# Soak: whole headless shows back to back, each in a process of its own,
# with every output written (trace, WAV, music trace). Prints each run's
# peak resident memory and the most file descriptors it held open, then
# whether both stayed flat across the runs. Too long for CI; run by hand:
#   bash bench/soak.sh [RUNS] [PROGRAM]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-50}
program=${2:-build/vornalisk}
[ -x "$program" ] || { echo "soak: no $program (build first)" >&2; exit 2; }
work=$(mktemp -d /dev/shm/vk_soak.XXXXXX)
trap 'rm -rf "$work"' EXIT

printf '%4s %12s %8s %8s\n' run peak_rss_kb max_fds seconds
rss_list=() fd_list=()
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s.%N)
  /usr/bin/time -f %M -o "$work/rss" "$program" --headless --type y \
    --trace "$work/t.tsv" --wav "$work/w.wav" --music-trace "$work/m.tsv" \
    >/dev/null 2>"$work/err" &
  timer=$!
  # The program is the timer's child; its descriptors are counted while it runs.
  fds=0
  while kill -0 "$timer" 2>/dev/null; do
    pid=$(pgrep -P "$timer" -x vornalisk || true)
    if [ -n "$pid" ]; then
      n=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l || true)
      ((n > fds)) && fds=$n
    fi
    sleep 0.02
  done
  wait "$timer" || { echo "soak: run $i failed: $(cat "$work/err")" >&2; exit 1; }
  seconds=$(echo "$(date +%s.%N) - $start" | bc)
  rss=$(tail -n 1 "$work/rss")
  rss_list+=("$rss") fd_list+=("$fds")
  printf '%4d %12d %8d %8.2f\n' "$i" "$rss" "$fds" "$seconds"
done

# Flat: the last ten runs' peak memory no more than 1% (and 1 MB) above the
# first ten's, and the same most descriptors in every run.
read -r first last < <(printf '%s\n' "${rss_list[@]}" | awk -v n="$runs" '
  { v[NR] = $1 }
  END { k = n < 10 ? n : 10; a = 0; b = 0
        for (i = 1; i <= k; i++) { a = a > v[i] ? a : v[i]; b = b > v[n - k + i] ? b : v[n - k + i] }
        print a, b }')
fd_min=$(printf '%s\n' "${fd_list[@]}" | sort -n | head -n 1)
fd_max=$(printf '%s\n' "${fd_list[@]}" | sort -n | tail -n 1)
rss_min=$(printf '%s\n' "${rss_list[@]}" | sort -n | head -n 1)
rss_max=$(printf '%s\n' "${rss_list[@]}" | sort -n | tail -n 1)
echo "peak RSS: ${rss_min}..${rss_max} KB over $runs runs (first ten at most $first, last ten at most $last)"
echo "open descriptors: ${fd_min}..${fd_max}"
if ((last <= first + first / 100 + 1024)) && ((fd_min == fd_max)); then
  echo "flat: yes"
else
  echo "flat: no"
fi
