#!/usr/bin/env bash
# The renderer's whole run against its drawing on the stored Mandelbrot fields at 4000x4864: wall time
# from start to exit, the drawing time it reports, their ratio, the PNG's size and the peak memory,
# for each of a few runs and their medians; then the peak memory of one run at 24000x29184 and the
# time of joining the 4000x4864 picture from 8 parts; each against its goal.
# Usage: bench/render_output.sh [RENDERER [RUNS]]   (default build/renderer/kvirlamo-render, 5 runs)
# Goals: whole run within 1.3x the drawing; peak memory within 64 MB at both sizes; the join under a
# fifth of the whole run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
renderer="${1:-$root/build/renderer/kvirlamo-render}"
runs="${2:-5}"
bash "$root/scripts/install-packages.sh" time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
goal() { # what, measured, limit
    awk -v what="$1" -v got="$2" -v limit="$3" \
        'BEGIN { printf "goal: %s %s (at most %s): %s\n", what, got, limit, (got <= limit ? "met" : "missed") }'
}

for ((run = 1; run <= runs; ++run)); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$renderer" mandelbrot --size 4000x4864 --time \
        -o "$work/m.png" 2>"$work/drawn"
    read -r wall peak_kb <"$work/time"
    drawn_ms=$(sed -n 's/^drawn in \([0-9.]*\) ms.*$/\1/p' "$work/drawn")
    bytes=$(stat -c %s "$work/m.png")
    echo "$wall $drawn_ms $bytes $peak_kb"
done >"$work/runs"
awk '{ printf "run %d: whole %.2f s, drawn %.3f s, whole/drawn %.2f, %d bytes, peak %.0f MB\n",
              NR, $1, $2 / 1000, $1 / ($2 / 1000), $3, $4 / 1024 }' "$work/runs"
whole=$(awk '{ print $1 }' "$work/runs" | median)
ratio=$(awk '{ print $1 / ($2 / 1000) }' "$work/runs" | median)
peak=$(awk '{ print $4 / 1024 }' "$work/runs" | median)
printf 'median: whole %.2f s, whole/drawn %.2f, %d bytes, peak %.0f MB\n' "$whole" "$ratio" \
    "$(awk 'END { print $3 }' "$work/runs")" "$peak"
goal "whole/drawn at 4000x4864" "$ratio" 1.3
goal "peak MB at 4000x4864" "$(printf '%.0f' "$peak")" 64

for ((part = 0; part < 8; ++part)); do
    "$renderer" mandelbrot --size 4000x4864 --part "$part/8" -o "$work/p$part.png"
done
for ((run = 1; run <= runs; ++run)); do
    /usr/bin/time -f '%e' -o "$work/time" "$renderer" join -o "$work/joined.png" "$work"/p{5,2,7,0,3,6,1,4}.png
    cat "$work/time"
done >"$work/joins"
join=$(median <"$work/joins")
printf 'join of 8 parts: median %.3f s, %.2f of the whole run\n' "$join" "$(awk -v j="$join" -v w="$whole" 'BEGIN { print j / w }')"
goal "join/whole" "$(awk -v j="$join" -v w="$whole" 'BEGIN { printf "%.2f", j / w }')" 0.2

/usr/bin/time -f '%e %M' -o "$work/time" "$renderer" mandelbrot --size 24000x29184 --time \
    -o "$work/big.png" 2>"$work/drawn"
read -r wall peak_kb <"$work/time"
printf '24000x29184: whole %.1f s, %s, %d bytes, peak %.0f MB\n' "$wall" "$(cat "$work/drawn")" \
    "$(stat -c %s "$work/big.png")" "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')"
goal "peak MB at 24000x29184" "$(awk -v k="$peak_kb" 'BEGIN { printf "%.0f", k / 1024 }')" 64
