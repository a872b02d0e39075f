#!/usr/bin/env bash
# A poster drawn by a Slurm cluster: a job array draws one part of the picture per task, on the
# processors Slurm gives the task, and a job that starts once every part is drawn joins them. Run it in
# a folder that every node sees; after a failure, run it again: only the missing parts are drawn.
#   bash slurm-poster.sh VIEW [FIELD=TEXT ...] --size WIDTHxHEIGHT
# Settings in the environment: PARTS (64), CPUS (processors per task, 4), OUT (poster.png).
# Prints the join job's number.
set -euo pipefail
if (($# == 0)); then
    echo "usage: bash $0 VIEW [FIELD=TEXT ...] --size WIDTHxHEIGHT" >&2
    exit 2
fi
parts=${PARTS:-64}
cpus=${CPUS:-4}
out=${OUT:-poster.png}
parts_folder="${out%.png}-parts"
printf -v picture '%q ' "$@"
printf -v join_command 'kvirlamo-render join -o %q %q/part-*.png' "$out" "$parts_folder"
mkdir -p "$parts_folder"

array=$(sbatch --parsable --job-name=poster-parts --array=0-$((parts - 1)) --cpus-per-task="$cpus" \
    --output="$parts_folder/part-%a.log" \
    --wrap="kvirlamo-render $picture--part \$SLURM_ARRAY_TASK_ID/$parts --keep-existing -o ${parts_folder@Q}/part-\$SLURM_ARRAY_TASK_ID.png")
sbatch --parsable --job-name=poster-join --dependency=afterok:"$array" --output="$parts_folder/join.log" \
    --wrap="$join_command"
