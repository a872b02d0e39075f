#!/usr/bin/env bash
# A poster drawn by GNU parallel, on this machine or over ssh on several that see the same folder:
# one part of the picture per job, one job at a time on each machine (each part uses all of that
# machine's processors), then the parts joined here. After a failure, run it again: only the missing
# parts are drawn.
#   bash parallel-poster.sh VIEW [FIELD=TEXT ...] --size WIDTHxHEIGHT
# Settings in the environment: HOSTS (":" for this machine alone, or host1,host2 for ssh), PARTS (64),
# OUT (poster.png), KVIRLAMO_RENDER (the renderer, as every machine finds it; find-renderer.sh beside
# this recipe says where it is looked for otherwise).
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
hosts=${HOSTS:-:}
parts=${PARTS:-64}
out=${OUT:-poster.png}
parts_folder="${out%.png}-parts"
printf -v picture '%q ' "$@"
part_files=()
for ((part = 0; part < parts; ++part)); do part_files+=("$parts_folder/part-$part-of-$parts.png"); done
mkdir -p "$parts_folder"

seq 0 $((parts - 1)) | parallel --will-cite -S "$hosts" --jobs 1 --workdir . --halt soon,fail=1 \
    "${render@Q} $picture--part {}/$parts --keep-existing -o ${parts_folder@Q}/part-{}-of-$parts.png"
"$render" join -o "$out" "${part_files[@]}"
