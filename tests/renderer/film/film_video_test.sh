#!/bin/sh
# Makes a 12-frame film through the renderer's PNG stream into an MP4 with ffmpeg, as the README
# shows, and checks with ffprobe that the video holds 12 frames of the film's size. Skipped (exit 77)
# with a message where ffmpeg is missing.
# Usage: film_video_test.sh RENDERER
set -eu

if [ "$#" -ne 1 ]; then
    echo "usage: $0 RENDERER" >&2
    exit 2
fi
renderer="$1"
if ! command -v ffmpeg >/dev/null || ! command -v ffprobe >/dev/null; then
    echo "skipped: ffmpeg and ffprobe are not installed (apt-get install ffmpeg)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$renderer" julia P=-0.8 Q=0.156 N=64 --size 160x120 --frames 12 --to P=0.285 --to Q=0.01 -o - |
    ffmpeg -loglevel error -f image2pipe -framerate 30 -i - -pix_fmt yuv420p "$work/film.mp4"
found=$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=width,height,nb_read_frames -of csv=p=0 "$work/film.mp4")
echo "width,height,frames: $found"
if [ "$found" != "160,120,12" ]; then
    echo "expected 160,120,12" >&2
    exit 1
fi
