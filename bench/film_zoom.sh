#!/usr/bin/env bash
# A film's whole run against its frames' drawing and against one process per frame: the 1280x720,
# 300-frame zoom from the whole Mandelbrot set (adder 21042) into the stored window.
#  - the film: one kvirlamo-render run drawing every frame into numbered PNG files;
#  - the shell loop a user would write without films: one kvirlamo-render run per frame, from the
#    fields that --list-frames gives, each with --time, whose drawing times add up to the frames'
#    drawing alone.
# Prints the wall times, the frames a second of each way and the film's whole run against the drawing.
# Usage: bench/film_zoom.sh [RENDERER [STEP]]   (default build/tools/kvirlamo-render; the loop draws
# every STEP-th frame, 1 by default, and its figures are scaled to the whole film)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
renderer="${1:-$root/build/tools/kvirlamo-render}"
step="${2:-1}"
frames=300
zoom=(mandelbrot X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 adderEd=21042 --size 1280x720 --frames "$frames"
      --to X0=-0.745464 --to X1=-0.745388 --to Y0=0.112967 --to Y1=0.113030)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s%N; }

start=$(now)
"$renderer" "${zoom[@]}" -o "$work/film-%05d.png"
film=$(($(now) - start))
rm -f "$work"/film-*.png

"$renderer" "${zoom[@]}" --list-frames | awk -v step="$step" '$1 % step == 0' >"$work/frames"
start=$(now)
while read -r frame fields; do
    # shellcheck disable=SC2086 # the fields are words of their own
    "$renderer" mandelbrot $fields --size 1280x720 --time -o "$work/loop-$frame.png" 2>>"$work/drawn"
done <"$work/frames"
loop=$(($(now) - start))
drawn=$(sed -n 's/^drawn in \([0-9.]*\) ms.*$/\1/p' "$work/drawn" | awk '{ s += $1 } END { print s / 1000 }')
looped=$(wc -l <"$work/frames")

awk -v frames="$frames" -v film="$film" -v loop="$loop" -v drawn="$drawn" -v looped="$looped" 'BEGIN {
    scale = frames / looped; film /= 1e9; loop /= 1e9
    printf "film:           %6.2f s for %d frames, %5.1f frames/s\n", film, frames, frames / film
    printf "shell loop:     %6.2f s for %d frames, %5.1f frames/s\n", loop * scale, frames, looped / loop
    printf "drawing alone:  %6.2f s for %d frames, %5.1f frames/s\n", drawn * scale, frames, looped / drawn
    printf "film / drawing alone: %.2f; film against the shell loop: %.2f times the frames a second\n",
           film / (drawn * scale), (loop * scale) / film
}'
