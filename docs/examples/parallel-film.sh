#!/usr/bin/env bash
# A film drawn by GNU parallel, on this machine or over ssh on several that see the same folder: one
# range of frames per job, one job at a time on each machine, then the video made here with ffmpeg.
# After a failure, run it again: only the missing frames are drawn.
#   bash parallel-film.sh VIEW [FIELD=TEXT ...] [--size WIDTHxHEIGHT] --to FIELD=TEXT ...
# Settings in the environment: HOSTS (":" for this machine alone, or host1,host2 for ssh), FRAMES (300),
# TASKS (ranges of frames, 16), OUT (film.mp4), FRAMERATE (30), KVIRLAMO_RENDER (the renderer, as every
# machine finds it; find-renderer.sh beside this recipe says where it is looked for otherwise).
# Frame K of a film of N frames goes to frame-K-of-N.png (K in five digits) in the folder of frames
# (film-frames/ for film.mp4), so that the video, read up to the first missing number, never takes in a
# frame of a longer film drawn before.
set -euo pipefail
if (($# == 0)); then
    echo "usage: bash $0 VIEW [FIELD=TEXT ...] [--size WIDTHxHEIGHT] --to FIELD=TEXT ..." >&2
    exit 2
fi
# shellcheck source=find-renderer.sh source-path=SCRIPTDIR
source "$(dirname "$(realpath "$0")")/find-renderer.sh"
hosts=${HOSTS:-:}
frames=${FRAMES:-300}
tasks=${TASKS:-16}
out=${OUT:-film.mp4}
framerate=${FRAMERATE:-30}
frames_folder="${out%.*}-frames"
frame_files="$frames_folder/frame-%05d-of-$frames.png"
per_task=$(((frames + tasks - 1) / tasks))
printf -v film '%q ' "$@"
mkdir -p "$frames_folder"

for ((first = 0; first < frames; first += per_task)); do
    last=$((first + per_task - 1))
    ((last < frames)) || last=$((frames - 1))
    echo "$first-$last"
done | parallel --will-cite -S "$hosts" --jobs 1 --workdir . --halt soon,fail=1 \
    "${render@Q} $film--frames $frames --only {} --keep-existing -o ${frame_files@Q}"
ffmpeg -y -loglevel error -framerate "$framerate" -i "$frame_files" -c:v libx264 -pix_fmt yuv420p "$out"
