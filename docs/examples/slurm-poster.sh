#!/usr/bin/env bash
# A poster drawn by a Slurm cluster: a job array draws one part of the picture per task, on the
# processors Slurm gives the task, and a job that starts once every part is drawn joins them. Run it in
# a folder that every node sees; after a failure, run it again: only the missing parts are drawn.
#   bash slurm-poster.sh VIEW [FIELD=TEXT ...] --size WIDTHxHEIGHT
# Settings in the environment: PARTS (64), CPUS (processors per task, 4), OUT (poster.png),
# KVIRLAMO_RENDER (the renderer, as the nodes find it; find-renderer.sh beside this recipe says where it
# is looked for otherwise). Prints the join job's number.
# Part K of N goes to part-K-of-N.png in the folder of parts (poster-parts/ for poster.png), and the
# join takes exactly the N parts, so that a rerun with another number of parts never takes in the parts
# of the run before.
set -euo pipefail
if (($# == 0)); then
    echo "usage: bash $0 VIEW [FIELD=TEXT ...] --size WIDTHxHEIGHT" >&2
    exit 2
fi
# shellcheck source=find-renderer.sh source-path=SCRIPTDIR
source "$(dirname "$(realpath "$0")")/find-renderer.sh"
parts=${PARTS:-64}
cpus=${CPUS:-4}
out=${OUT:-poster.png}
parts_folder="${out%.png}-parts"
printf -v picture '%q ' "$@"
printf -v join_command '%q join -o %q' "$render" "$out"
for ((part = 0; part < parts; ++part)); do
    printf -v join_command '%s %q' "$join_command" "$parts_folder/part-$part-of-$parts.png"
done
mkdir -p "$parts_folder"

array=$(sbatch --parsable --job-name=poster-parts --array=0-$((parts - 1)) --cpus-per-task="$cpus" \
    --output="$parts_folder/part-%a-of-$parts.log" \
    --wrap="${render@Q} $picture--part \$SLURM_ARRAY_TASK_ID/$parts --keep-existing -o ${parts_folder@Q}/part-\$SLURM_ARRAY_TASK_ID-of-$parts.png")
sbatch --parsable --job-name=poster-join --dependency=afterok:"$array" --output="$parts_folder/join-of-$parts.log" \
    --wrap="$join_command"
