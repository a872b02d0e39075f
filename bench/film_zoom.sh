#!/usr/bin/env bash
# A film's whole run against its frames' drawing alone and against one process per frame: the
# 1280x720, 300-frame zoom from the whole Mandelbrot set (adder 21042) into the stored window.
#  - the film: one kvirlamo-render run drawing every frame into numbered PNG files;
#  - the drawing alone: the benchmark FilmZoomFramesDrawnAlone of kvirlamo-bench, which draws every
#    10th frame in one process without writing it, scaled to the 300 frames;
#  - the shell loop a user would write without films: one kvirlamo-render run per frame, from the
#    fields that --list-frames gives.
# Prints each one's time and frames a second, the film against the drawing alone and the film's
# frames a second against the loop's.
# Usage: bench/film_zoom.sh [BUILD [STEP]]   (default build/; the loop draws every STEP-th frame, 1 by
# default, and its time is scaled to the whole film)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
step="${2:-1}"
renderer="$build/renderer/kvirlamo-render"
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

drawn=$("$build/bench/kvirlamo-bench" --benchmark_filter=FilmZoomFramesDrawnAlone --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "\"drawing_s\"") column = i } NR == 2 { print $column }')

"$renderer" "${zoom[@]}" --list-frames | awk -v step="$step" '$1 % step == 0' >"$work/frames"
start=$(now)
while read -r frame fields; do
    # shellcheck disable=SC2086 # the fields are words of their own
    "$renderer" mandelbrot $fields --size 1280x720 -o "$work/loop-$frame.png"
done <"$work/frames"
loop=$(($(now) - start))
looped=$(wc -l <"$work/frames")

awk -v frames="$frames" -v film="$film" -v loop="$loop" -v drawn="$drawn" -v looped="$looped" 'BEGIN {
    film /= 1e9; loop = loop / 1e9 * frames / looped
    printf "film:           %6.2f s for %d frames, %5.1f frames/s\n", film, frames, frames / film
    printf "drawing alone:  %6.2f s for %d frames, %5.1f frames/s\n", drawn, frames, frames / drawn
    printf "shell loop:     %6.2f s for %d frames, %5.1f frames/s\n", loop, frames, frames / loop
    printf "film / drawing alone: %.2f; the film makes %.2f times the frames a second of the shell loop\n",
           film / drawn, loop / film
}'
