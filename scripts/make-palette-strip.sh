#!/usr/bin/env bash
# Remakes the README's strip of palettes in docs/screenshots/palettes.png: one window of the Mandelbrot
# view in its own colours (the counter) and through three palettes, side by side and shrunk.
set -euo pipefail
# shellcheck source=scripts/strip-setup.sh
source "$(dirname "$0")/strip-setup.sh"

# The seahorse valley, 2097 steps deep.
window=(mandelbrot X0=-0.7600 X1=-0.7400 Y0=0.0950 Y1=0.1100 adderEd=8000 --size 480x360)
pictures=()
for palette in "" ultra:48 magma:96 cubehelix:128; do
    name=${palette%%:*}
    "$renderer" "${window[@]}" ${palette:+--palette "$palette"} -o "$work/${name:-counter}.png"
    pictures+=("$work/${name:-counter}.png")
done
# shellcheck disable=SC2086 # the options are words of their own
convert "${pictures[@]}" -resize 200x150 -bordercolor white -border 2 +append $small "$shots/palettes.png"
ls -l "$shots/palettes.png"
