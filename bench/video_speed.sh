#!/usr/bin/env bash
# How fast a whole show records headless, per container, against real time:
#   bash bench/video_speed.sh [BUILD_DIR]      (default build, a release build)
# CORES (default 0-3) are the cores the program and its ffmpegs may use
# (taskset); CONTAINERS (default "mp4 mkv webm"), QUALITIES (default good)
# and SIZE (default 1600x1200) choose the recordings. Each line gives the
# machine's load just before, as other work on the machine slows a run.
# Needs ffmpeg, ffprobe, taskset and bc.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/vornalisk
[ -x "$program" ] || { echo "video_speed: no $program (build first)" >&2; exit 2; }
for tool in ffmpeg ffprobe taskset bc; do
  command -v $tool >/dev/null || { echo "video_speed: needs $tool" >&2; exit 2; }
done
cores=${CORES:-0-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/vk_video_speed.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "whole show headless, --video-size ${SIZE:-1600x1200}, on cores $cores" \
  "($(taskset -c "$cores" nproc) of $(nproc))"
for container in ${CONTAINERS:-mp4 mkv webm}; do
  for quality in ${QUALITIES:-good}; do
    video=$work/show.$container
    rm -f "$video"
    load=$(cut -d ' ' -f 1 /proc/loadavg)
    start=$EPOCHREALTIME
    # The video writer's own temporary folder goes beside the video.
    TMPDIR=$work /usr/bin/time -f '%U %S' -o "$work/cpu" taskset -c "$cores" "$program" \
      --no-config --quiet --headless --type y --video-size "${SIZE:-1600x1200}" \
      --video-quality "$quality" --video "$video" >/dev/null </dev/null
    wall=$(echo "$EPOCHREALTIME - $start" | bc)
    read -r user system <"$work/cpu"
    show=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
    codec=$(ffprobe -v error -select_streams v -show_entries stream=codec_name -of csv=p=0 \
      "$video")
    printf '%-4s %-5s %-5s %6.1f s for %.1f s of show: %s times real time; %4.0f MB; CPU %.0f s; load %s before\n' \
      "$container" "$quality" "$codec" "$wall" "$show" "$(echo "scale=2; $show / $wall" | bc)" \
      "$(echo "$(stat -c %s "$video") / 1000000" | bc -l)" "$(echo "$user + $system" | bc)" "$load"
  done
done
