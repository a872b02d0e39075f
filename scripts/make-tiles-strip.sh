#!/usr/bin/env bash
# Remakes the README's strip of a pyramid of tiles in docs/screenshots/tiles-levels.png: the tiles that
# hold one spot of the stored Mandelbrot window at three levels of its pyramid at 4000 pixels wide, each
# as the renderer wrote it (every level drawn at its own size), side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
shots=docs/screenshots
# 256 colours without dithering keep the pictures as they look.
small="+dither -colors 256 -strip"

bash scripts/install-packages.sh
bash scripts/build.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
renderer=build/renderer/kvirlamo-render

"$renderer" tiles mandelbrot --size 4000 -o "$work/map"
# The spot, as a share of the picture's width and height: just off the spiral's centre.
spot_x=0.47
spot_y=0.55
tiles=()
for level in 8 10 12; do
    size=$(sed -n 's/.*--size \([0-9]*x[0-9]*\).*/\1/p' <(pngcheck -t "$work/map/mandelbrot_files/$level/0_0.png"))
    read -r column row < <(awk -v size="$size" -v x="$spot_x" -v y="$spot_y" \
        'BEGIN { split(size, s, "x"); printf "%d %d\n", int(x * s[1] / 254), int(y * s[2] / 254) }')
    tiles+=("$work/map/mandelbrot_files/$level/${column}_$row.png")
done
# shellcheck disable=SC2086 # the options are words of their own
convert "${tiles[@]}" -background white -gravity north -extent 256x256 -bordercolor white -border 2 +append \
    $small "$shots/tiles-levels.png"
ls -l "$shots/tiles-levels.png"
