#!/usr/bin/env bash
# A Deep Zoom pyramid of the stored Mandelbrot window at WIDTH pixels (24000 unless given: 24000x29184)
# two ways: `kvirlamo-render tiles`, which draws every level at its own size and cuts it into tiles, and
# the poster drawn whole, then cut and shrunk into the same layout by libvips' `vips dzsave` (tiles of
# 254 pixels overlapping by 1, in PNG). Wall time and peak memory of each command (GNU time), the files
# and bytes that each writes, and the tiles' own timing from --time.
# Usage: bench/tiles_vs_dzsave.sh [RENDERER [WIDTH]]   (default build/renderer/kvirlamo-render, 24000)
# Needs about 2 GB of free disk in the temporary folder at 24000 pixels.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
renderer="${1:-$root/build/renderer/kvirlamo-render}"
width="${2:-24000}"
bash "$root/scripts/install-packages.sh" time libvips-tools
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() { # NAME COMMAND...: prints NAME, wall seconds and peak megabytes
    local name=$1
    shift
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" 2>"$work/said" >/dev/null
    read -r wall peak_kb <"$work/time"
    printf '%-28s %8.1f s %8.0f MB   %s\n' "$name" "$wall" "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')" \
        "$(tr '\n' ' ' <"$work/said")"
}
files_and_bytes() { # FOLDER
    printf '%d files, %d MB' "$(find "$1" -type f | wc -l)" "$(du -sm "$1" | cut -f1)"
}

echo "the stored Mandelbrot window at $width pixels wide, $(nproc) processors"
measure "tiles" "$renderer" tiles mandelbrot --size "$width" --time -o "$work/tiles"
echo "  $(files_and_bytes "$work/tiles/mandelbrot_files")"
measure "poster" "$renderer" mandelbrot --size "$width" --time -o "$work/poster.png"
echo "  $(du -m "$work/poster.png" | cut -f1) MB"
measure "vips dzsave of the poster" vips dzsave "$work/poster.png" "$work/dz" --suffix .png --tile-size 254 --overlap 1
echo "  $(files_and_bytes "$work/dz_files")"
rm -rf "$work/dz" "$work/dz_files" "$work/dz.dzi"
measure "vips dzsave, compression 1" vips dzsave "$work/poster.png" "$work/dz" --suffix '.png[compression=1]' \
    --tile-size 254 --overlap 1
echo "  $(files_and_bytes "$work/dz_files")"
