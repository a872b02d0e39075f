#!/usr/bin/env bash
# The renderer's whole run against its drawing on the stored Mandelbrot fields at 4000x4864: wall time
# from start to exit, the drawing time it reports, their ratio, the PNG's size and the peak memory,
# for each of a few runs and their medians.
# Usage: bench/render_output.sh [RENDERER [RUNS]]   (default build/tools/kvirlamo-render, 5 runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
renderer="${1:-$root/build/tools/kvirlamo-render}"
runs="${2:-5}"
bash "$root/scripts/install-packages.sh" time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((run = 1; run <= runs; ++run)); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$renderer" mandelbrot --size 4000x4864 --time \
        -o "$work/m.png" 2>"$work/drawn"
    read -r wall peak_kb <"$work/time"
    drawn_ms=$(sed -n 's/^drawn in \([0-9.]*\) ms$/\1/p' "$work/drawn")
    bytes=$(stat -c %s "$work/m.png")
    echo "$wall $drawn_ms $bytes $peak_kb"
done | awk '
    { wall[NR] = $1; drawn[NR] = $2 / 1000; ratio[NR] = $1 / (drawn[NR]); bytes = $3; peak[NR] = $4 / 1024
      printf "run %d: whole %.2f s, drawn %.3f s, whole/drawn %.2f, %d bytes, peak %.0f MB\n", NR, $1, drawn[NR], ratio[NR], $3, peak[NR] }
    function median(values, n,   i, j, t) {
        for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
        return values[int((n + 1) / 2)]
    }
    END { printf "median: whole %.2f s, drawn %.3f s, whole/drawn %.2f, %d bytes, peak %.0f MB\n",
                 median(wall, NR), median(drawn, NR), median(ratio, NR), bytes, median(peak, NR) }'
