#!/usr/bin/env bash
# A pyramid of tiles (Deep Zoom, for zooming viewers) drawn by a Slurm cluster: a job array draws one
# part of the tiles per task, on the processors Slurm gives the task, all into one folder. Run it in a
# folder that every node sees; after a failure, run it again: only the missing or damaged tiles are drawn.
#   bash slurm-tiles.sh VIEW [FIELD=TEXT ...] --size WIDTH[xHEIGHT]
# Settings in the environment: PARTS (64, at most the pyramid's tiles), CPUS (processors per task, 4),
# OUT (the pyramid's folder, map; open OUT/index.html once the array is done), KVIRLAMO_RENDER (the
# renderer, as the nodes find it; find-renderer.sh beside this recipe says where it is looked for
# otherwise). Prints the array's job number; the tasks' logs go to OUT-logs/.
set -euo pipefail
if (($# == 0)); then
    echo "usage: bash $0 VIEW [FIELD=TEXT ...] --size WIDTH[xHEIGHT]" >&2
    exit 2
fi
# shellcheck source=find-renderer.sh source-path=SCRIPTDIR
source "$(dirname "$(realpath "$0")")/find-renderer.sh"
parts=${PARTS:-64}
cpus=${CPUS:-4}
out=${OUT:-map}
logs="$out-logs"
printf -v picture '%q ' "$@"
mkdir -p "$logs"

sbatch --parsable --job-name=tiles --array=0-$((parts - 1)) --cpus-per-task="$cpus" \
    --output="$logs/part-%a-of-$parts.log" \
    --wrap="${render@Q} tiles $picture--part \$SLURM_ARRAY_TASK_ID/$parts --keep-existing -o ${out@Q}"
