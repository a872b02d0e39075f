#!/usr/bin/env bash
# A film drawn by GNU parallel, on this machine or over ssh on several that see the same folder: one
# range of frames per job, one job at a time on each machine, then the video made here with ffmpeg.
# After a failure, run it again: only the missing frames are drawn.
#   bash parallel-film.sh VIEW [FIELD=TEXT ...] [--size WIDTHxHEIGHT] --to FIELD=TEXT ...
# Settings in the environment: HOSTS (":" for this machine alone, or host1,host2 for ssh), FRAMES (300),
# TASKS (ranges of frames, 16), OUT (film.mp4), FRAMERATE (30).
set -euo pipefail
if (($# == 0)); then
    echo "usage: bash $0 VIEW [FIELD=TEXT ...] [--size WIDTHxHEIGHT] --to FIELD=TEXT ..." >&2
    exit 2
fi
hosts=${HOSTS:-:}
frames=${FRAMES:-300}
tasks=${TASKS:-16}
out=${OUT:-film.mp4}
framerate=${FRAMERATE:-30}
frames_folder="${out%.*}-frames"
per_task=$(((frames + tasks - 1) / tasks))
printf -v film '%q ' "$@"
mkdir -p "$frames_folder"

for ((first = 0; first < frames; first += per_task)); do
    last=$((first + per_task - 1))
    ((last < frames)) || last=$((frames - 1))
    echo "$first-$last"
done | parallel --will-cite -S "$hosts" --jobs 1 --workdir . --halt soon,fail=1 \
    "kvirlamo-render $film--frames $frames --only {} --keep-existing -o ${frames_folder@Q}/frame-%05d.png"
ffmpeg -y -loglevel error -framerate "$framerate" -i "$frames_folder/frame-%05d.png" -c:v libx264 -pix_fmt yuv420p "$out"
