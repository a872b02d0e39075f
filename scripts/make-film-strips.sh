#!/usr/bin/env bash
# Remakes the README's film strips in docs/screenshots/: the first, middle and last frame of the zoom
# the zoom past the doubles, and the Julia morph that the README's Films and deep sections make, side by
# side and shrunk.
set -euo pipefail
cd "$(dirname "$0")/.."
shots=docs/screenshots
# 256 colours without dithering keep the pictures as they look when shrunk.
small="+dither -colors 256 -strip"

bash scripts/install-packages.sh
bash scripts/build.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
renderer=build/renderer/kvirlamo-render

# Draws the first, middle and last frame of the film of FRAMES frames that the arguments describe,
# and puts them side by side into docs/screenshots/film-NAME.png.
strip() {
    local name="$1" frames="$2"
    shift 2
    local pictures=()
    for frame in 0 $((frames / 2)) $((frames - 1)); do
        "$renderer" "$@" --frames "$frames" --only "$frame-$frame" -o "$work/$name-$frame.png"
        pictures+=("$work/$name-$frame.png")
    done
    # shellcheck disable=SC2086 # the options are words of their own
    convert "${pictures[@]}" -resize 200x150 -bordercolor white -border 2 +append $small "$shots/film-$name.png"
}

strip zoom 300 mandelbrot X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 adderEd=21042 --size 640x480 \
    --to X0=-0.745464 --to X1=-0.745388 --to Y0=0.112967 --to Y1=0.113030
strip deep 600 mandelbrot X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 adderEd=2000 --size 640x480 \
    --to X0=-0.775683768009053797469483503934741045728246504615800394794952501400666017 \
    --to X1=-0.775683768009053797469483503934741045728246504615800394794951501400666017 \
    --to Y0=0.136467368294690124733274409617848765197772111592467696407799820400835666 \
    --to Y1=0.136467368294690124733274409617848765197772111592467696407800570400835666
strip morph 120 julia P=-0.8 Q=0.156 N=64 --size 640x480 --to P=-0.123 --to Q=0.745 --to N=256
ls -l "$shots"/film-*.png
