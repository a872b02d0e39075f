#!/usr/bin/env bash
# Runs the shipped recipes (docs/examples/) on real batch systems and checks their pictures: a private
# one-machine Slurm cluster (munge, slurmctld and slurmd, started here as root and stopped by their
# process ids, pass or fail) and GNU parallel on this machine. Posters in parts and films in ranges of
# frames must come out exactly as one run of the renderer draws them, a task must draw on the
# processors Slurm gave it, and a rerun after a lost part or frame must draw only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/local-cluster.sh
cluster_install
bash scripts/build.sh >/dev/null

examples="$PWD/docs/examples"
work=$(mktemp -d /tmp/kvirlamo-cluster.XXXXXX)
finish() {
    local status=$?
    if ((status != 0)); then
        echo "test-cluster: the jobs' logs:" >&2
        find "$work" -name '*.log' -size +0 -exec tail -n 5 -v {} + >&2 || true
    fi
    cluster_stop
    rm -rf "$work"
}
trap finish EXIT
cluster_start
export PATH="$PWD/build/renderer:$PATH"
# GNU parallel keeps its caches here rather than in ~/.parallel.
export PARALLEL_HOME="$work/parallel"
cd "$work"

passed=0
pass() {
    echo "test-cluster: $*"
    passed=$((passed + 1))
}

fail() {
    echo "test-cluster: $*" >&2
    echo "test-cluster: $passed passed, 1 failed"
    exit 1
}

same_pixels() {
    cmp -s <(convert "$1" rgb:-) <(convert "$2" rgb:-)
}

# Each file's name, inode and time of change: a file written again shows a new line.
file_states() {
    find "$1" -name "$2" -printf '%f %i %T@\n' | sort
}

expect_redrawn() { # FOLDER PATTERN STATES_BEFORE REMOVED_FILE
    local changed
    changed=$(comm -13 <(echo "$3") <(file_states "$1" "$2") | cut -d' ' -f1)
    [[ $changed == "$4" ]] || fail "a rerun with --keep-existing drew [$(echo $changed)] again, expected only $4"
}

poster=(mandelbrot --size 800x972)
kvirlamo-render "${poster[@]}" -o one-run.png

expect_poster() { # FILE
    same_pixels "$1" one-run.png || fail "$1 differs from the picture drawn in one run"
    pngcheck -q "$1" >/dev/null || fail "pngcheck finds $1 invalid"
}

film=(mandelbrot X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 --size 160x120
    --to X0=-0.745464 --to X1=-0.745388 --to Y0=0.112967 --to Y1=0.113030)
mkdir one-run-frames
kvirlamo-render "${film[@]}" --frames 24 -o one-run-frames/frame-%05d.png

expect_film() { # VIDEO
    local folder="${1%.*}-frames" frame
    for frame in one-run-frames/frame-*.png; do
        [[ -e $folder/${frame##*/} ]] || fail "$folder lacks ${frame##*/}"
        same_pixels "$folder/${frame##*/}" "$frame" || fail "$folder/${frame##*/} differs from the film drawn in one run"
    done
    local count
    count=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,width,height \
        -of csv=p=0 "$1")
    [[ $count == 160,120,24 ]] || fail "$1 holds (width,height,frames) $count, expected 160,120,24"
}

# The poster in 8 parts as a job array, joined by a job that depends on it.
PARTS=8 CPUS=1 OUT=poster.png bash "$examples/slurm-poster.sh" "${poster[@]}" >poster.job
cluster_wait "$(cat poster.job)"
expect_poster poster.png
pass "Slurm drew the poster in 8 parts as a job array and joined them in a dependent job"

# The 24-frame film as a job array of 4 ranges of frames, made into a video by a dependent job.
FRAMES=24 TASKS=4 CPUS=1 OUT=film.mp4 bash "$examples/slurm-film.sh" "${film[@]}" >film.job
cluster_wait "$(cat film.job)"
expect_film film.mp4
pass "Slurm drew the 24 frames as a job array of 4 ranges and made the video in a dependent job"

# A task draws on as many threads as Slurm gave it processors.
for cpus in 1 "$(nproc)"; do
    job=$(sbatch --parsable --cpus-per-task="$cpus" --output="threads-$cpus.log" \
        --wrap='kvirlamo-render julia --time -o threads.png')
    cluster_wait "$job"
    grep -q "by $cpus thread" "threads-$cpus.log" ||
        fail "a task given $cpus processors said: $(cat "threads-$cpus.log")"
done
pass "a task given 1 processor drew on 1 thread, one given $(nproc) on $(nproc)"

# A part and a frame lost, as a failed task leaves them: the same arrays again draw only those two.
parts_before=$(file_states poster-parts 'part-*.png')
frames_before=$(file_states film-frames 'frame-*.png')
rm poster-parts/part-5.png film-frames/frame-00013.png
PARTS=8 CPUS=1 OUT=poster.png bash "$examples/slurm-poster.sh" "${poster[@]}" >poster.job
FRAMES=24 TASKS=4 CPUS=1 OUT=film.mp4 bash "$examples/slurm-film.sh" "${film[@]}" >film.job
cluster_wait "$(cat poster.job)"
cluster_wait "$(cat film.job)"
expect_redrawn poster-parts 'part-*.png' "$parts_before" part-5.png
expect_redrawn film-frames 'frame-*.png' "$frames_before" frame-00013.png
expect_poster poster.png
expect_film film.mp4
pass "after a lost part and a lost frame, the arrays run again with --keep-existing drew only those two"

# The same recipes with GNU parallel on this machine.
PARTS=8 OUT=parallel-poster.png bash "$examples/parallel-poster.sh" "${poster[@]}"
expect_poster parallel-poster.png
FRAMES=24 TASKS=4 OUT=parallel-film.mp4 bash "$examples/parallel-film.sh" "${film[@]}"
expect_film parallel-film.mp4
pass "GNU parallel drew the poster in 8 parts and the film in 4 ranges of frames"
echo "test-cluster: $passed passed, 0 failed"
