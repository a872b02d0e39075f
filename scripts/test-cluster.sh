#!/usr/bin/env bash
# Runs the renderer on a real batch system: a private one-machine Slurm cluster (munge, slurmctld and
# slurmd, started here as root and stopped by their process ids, pass or fail) and GNU parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/local-cluster.sh
cluster_install
bash scripts/build.sh >/dev/null

work=$(mktemp -d /tmp/kvirlamo-cluster.XXXXXX)
trap 'cluster_stop; rm -rf "$work"' EXIT
cluster_start
export PATH="$PWD/build/tools:$PATH"
results="$work/results"
mkdir -p "$results"
cd "$results"

fail() {
    echo "test-cluster: $*" >&2
    exit 1
}

# A job array of small drawings, one per task, and a job that runs once they have all completed.
array=$(sbatch --parsable --array=0-7 --output=array-%a.log \
    --wrap='kvirlamo-render julia --size 120x158 -o "julia-$SLURM_ARRAY_TASK_ID.png"')
after=$(sbatch --parsable --dependency=afterok:"$array" --output=after.log --wrap='ls julia-*.png | wc -l')
cluster_wait "$after"
[[ "$(cat after.log)" == 8 ]] || fail "the dependent job saw $(cat after.log) of 8 pictures"
echo "test-cluster: a job array of 8 drawings and a job depending on it ran"

parallel --will-cite --jobs 2 -S : 'kvirlamo-render dragon --size 120x120 -o dragon-{}.png' ::: 0 1 2 3
[[ $(ls dragon-*.png | wc -l) == 4 ]] || fail "GNU parallel drew $(ls dragon-*.png | wc -l) of 4 pictures"
echo "test-cluster: GNU parallel drew 4 pictures"

# A film's frames shared by a job array, three frames a task, as the README shows; a rerun of one
# task with --keep-existing keeps its frames.
film="kvirlamo-render mandelbrot X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 --size 64x48 --frames 12 --to X0=-0.745464"
film+=" --to X1=-0.745388 --to Y0=0.112967 --to Y1=0.113030 -o zoom-%05d.png"
array=$(sbatch --parsable --array=0-3 --output=film-%a.log \
    --wrap="$film --only \$((SLURM_ARRAY_TASK_ID * 3))-\$((SLURM_ARRAY_TASK_ID * 3 + 2))")
cluster_wait "$array"
[[ $(ls zoom-*.png | wc -l) == 12 ]] || fail "the film's job array drew $(ls zoom-*.png | wc -l) of 12 frames"
# shellcheck disable=SC2086 # the film's words are words of their own
$film --only 0-2 --keep-existing --time 2>kept.log
grep -q '^0 frames drawn' kept.log || fail "a rerun with --keep-existing drew again: $(cat kept.log)"
echo "test-cluster: a job array drew a film's 12 frames, and a rerun kept them"
