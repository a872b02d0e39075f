#!/usr/bin/env bash
# A pyramid of tiles (Deep Zoom, for zooming viewers) drawn by GNU parallel, on this machine or over ssh
# on several that see the same folder: one part of the tiles per job, one job at a time on each machine
# (each part uses all of that machine's processors), all into one folder. After a failure, run it
# again: only the missing or damaged tiles are drawn.
#   bash parallel-tiles.sh VIEW [FIELD=TEXT ...] --size WIDTH[xHEIGHT]
# Settings in the environment: HOSTS (":" for this machine alone, or host1,host2 for ssh), PARTS (64, at
# most the pyramid's tiles), OUT (the pyramid's folder, map; open OUT/index.html when done),
# KVIRLAMO_RENDER (the renderer, as every machine finds it; find-renderer.sh beside this recipe says
# where it is looked for otherwise).
set -euo pipefail
if (($# == 0)); then
    echo "usage: bash $0 VIEW [FIELD=TEXT ...] --size WIDTH[xHEIGHT]" >&2
    exit 2
fi
# shellcheck source=find-renderer.sh source-path=SCRIPTDIR
source "$(dirname "$(realpath "$0")")/find-renderer.sh"
hosts=${HOSTS:-:}
parts=${PARTS:-64}
out=${OUT:-map}
printf -v picture '%q ' "$@"

seq 0 $((parts - 1)) | parallel --will-cite -S "$hosts" --jobs 1 --workdir . --halt soon,fail=1 \
    "${render@Q} tiles $picture--part {}/$parts --keep-existing -o ${out@Q}"
