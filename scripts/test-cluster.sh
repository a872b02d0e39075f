#!/usr/bin/env bash
# Runs the shipped recipes (docs/examples/) on real batch systems and checks their pictures: a private
# one-machine Slurm cluster (munge, slurmctld and slurmd, started here as root and stopped by their
# process ids, pass or fail) and GNU parallel on this machine. Posters in parts and films in ranges of
# frames must come out exactly as one run of the renderer draws them, a task must draw on the
# processors Slurm gave it, a rerun after a lost part or frame must draw only what is missing, and a
# rerun with fewer parts or frames must take in nothing of the run before; a pyramid of tiles in parts
# must be the one run's, file for file. The recipes find the renderer
# in this build tree, or where KVIRLAMO_RENDER says; the policy-rc.d that keeps the install from
# starting daemons goes again however the install ends.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/local-cluster.sh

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

# cluster_install with POLICY as its policy-rc.d and, instead of apt, an install that ends as END says
# (ok, fails, or waits: runs until stopped), once it has noted in POLICY.held that the policy was in force.
install_with_policy() { # POLICY END
    cluster_policy=$1
    local end=$2
    cluster_packages() {
        if [[ -x $cluster_policy ]] && grep -qx 'exit 101' "$cluster_policy"; then
            touch "$cluster_policy.held"
        fi
        case $end in
        ok) return 0 ;;
        fails) return 1 ;;
        esac
        local tenth
        for ((tenth = 0; tenth < 600; ++tenth)); do sleep 0.1; done
    }
    cluster_install
}

policy_folder=$(mktemp -d /tmp/kvirlamo-policy.XXXXXX)
trap 'rm -rf "$policy_folder"' EXIT
policy=$policy_folder/policy-rc.d
for end in ok fails; do
    status=0
    (install_with_policy "$policy" "$end") || status=$?
    [[ $end == ok ]] || ((status != 0)) || fail "an install that failed returned 0"
    [[ -e $policy.held ]] || fail "no policy-rc.d forbade daemons while the packages were installed"
    [[ ! -e $policy ]] || fail "an install that ended as \"$end\" left its policy-rc.d behind"
    rm "$policy.held"
done
for signal in INT TERM; do
    # Its own process group, which the signal reaches whole, as a Ctrl-C or a batch system's kill does
    # (its shells say "Terminated" as the signal ends their commands).
    set -m
    install_with_policy "$policy" waits 2>"$policy_folder/install.err" &
    install=$!
    set +m
    cluster_until 10 test -e "$policy.held" || fail "no policy-rc.d forbade daemons while the packages were installed"
    kill -"$signal" -- -"$install"
    { wait "$install"; } 2>/dev/null || true
    cluster_until 10 test ! -e "$policy" ||
        fail "an install stopped by SIG$signal left its policy-rc.d behind; it said: $(cat "$policy_folder/install.err")"
    rm "$policy.held"
done
printf '#!/bin/sh\nexit 101\n' >"$policy"
chmod 755 "$policy"
cp -p "$policy" "$policy_folder/before"
(install_with_policy "$policy" ok)
cmp -s "$policy" "$policy_folder/before" || fail "the install changed or removed a policy-rc.d that was there before"
rm -rf "$policy_folder"
trap - EXIT
pass "the install's policy-rc.d went after a success, a failure, SIGINT and SIGTERM, and one there before stayed"

cluster_install
bash scripts/build.sh >/dev/null

examples="$PWD/docs/examples"
# The recipes find this build tree's renderer themselves; the test calls it by its path, so that an
# installed one cannot stand in for it.
render="$PWD/build/renderer/kvirlamo-render"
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
# GNU parallel keeps its caches here rather than in ~/.parallel.
export PARALLEL_HOME="$work/parallel"
cd "$work"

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
"$render" "${poster[@]}" -o one-run.png

expect_poster() { # FILE
    same_pixels "$1" one-run.png || fail "$1 differs from the picture drawn in one run"
    pngcheck -q "$1" >/dev/null || fail "pngcheck finds $1 invalid"
}

film=(mandelbrot X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 --size 160x120
    --to X0=-0.745464 --to X1=-0.745388 --to Y0=0.112967 --to Y1=0.113030)
for frames in 24 12; do
    mkdir "one-run-$frames"
    "$render" "${film[@]}" --frames "$frames" -o "one-run-$frames/frame-%05d.png"
done

expect_film() { # VIDEO FRAMES
    local folder="${1%.*}-frames" frame name
    for frame in "one-run-$2"/frame-*.png; do
        name=${frame##*/}
        name="${name%.png}-of-$2.png"
        [[ -e $folder/$name ]] || fail "$folder lacks $name"
        same_pixels "$folder/$name" "$frame" || fail "$folder/$name differs from the film drawn in one run"
    done
    local count
    count=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,width,height \
        -of csv=p=0 "$1")
    [[ $count == "160,120,$2" ]] || fail "$1 holds (width,height,frames) $count, expected 160,120,$2"
}

# The poster in 8 parts as a job array, joined by a job that depends on it.
PARTS=8 CPUS=1 OUT=poster.png bash "$examples/slurm-poster.sh" "${poster[@]}" >poster.job
cluster_wait "$(cat poster.job)"
expect_poster poster.png
pass "Slurm drew the poster in 8 parts as a job array and joined them in a dependent job"

# The 24-frame film as a job array of 4 ranges of frames, made into a video by a dependent job.
FRAMES=24 TASKS=4 CPUS=1 OUT=film.mp4 bash "$examples/slurm-film.sh" "${film[@]}" >film.job
cluster_wait "$(cat film.job)"
expect_film film.mp4 24
pass "Slurm drew the 24 frames as a job array of 4 ranges and made the video in a dependent job"

# A task draws on as many threads as Slurm gave it processors.
for cpus in 1 "$(nproc)"; do
    job=$(sbatch --parsable --cpus-per-task="$cpus" --output="threads-$cpus.log" \
        --wrap="${render@Q} julia --time -o threads.png")
    cluster_wait "$job"
    grep -q "by $cpus thread" "threads-$cpus.log" ||
        fail "a task given $cpus processors said: $(cat "threads-$cpus.log")"
done
pass "a task given 1 processor drew on 1 thread, one given $(nproc) on $(nproc)"

# A part and a frame lost, as a failed task leaves them: the same arrays again draw only those two.
parts_before=$(file_states poster-parts 'part-*.png')
frames_before=$(file_states film-frames 'frame-*.png')
rm poster-parts/part-5-of-8.png film-frames/frame-00013-of-24.png
PARTS=8 CPUS=1 OUT=poster.png bash "$examples/slurm-poster.sh" "${poster[@]}" >poster.job
FRAMES=24 TASKS=4 CPUS=1 OUT=film.mp4 bash "$examples/slurm-film.sh" "${film[@]}" >film.job
cluster_wait "$(cat poster.job)"
cluster_wait "$(cat film.job)"
expect_redrawn poster-parts 'part-*.png' "$parts_before" part-5-of-8.png
expect_redrawn film-frames 'frame-*.png' "$frames_before" frame-00013-of-24.png
expect_poster poster.png
expect_film film.mp4 24
pass "after a lost part and a lost frame, the arrays run again with --keep-existing drew only those two"

# The same poster in fewer parts and the film in fewer frames, into the same files: the parts and
# frames of the run before stay beside the new ones, and neither the join nor the video takes them in.
PARTS=5 CPUS=1 OUT=poster.png bash "$examples/slurm-poster.sh" "${poster[@]}" >poster.job
FRAMES=12 TASKS=4 CPUS=1 OUT=film.mp4 bash "$examples/slurm-film.sh" "${film[@]}" >film.job
cluster_wait "$(cat poster.job)"
cluster_wait "$(cat film.job)"
expect_poster poster.png
expect_film film.mp4 12
pass "a rerun in 5 parts after 8 and of 12 frames after 24 joined the 5 parts and made a video of the 12 frames"

# A pyramid of tiles as a job array of 5 parts into one folder: byte for byte the pyramid of one run.
# Then a lost tile and a damaged one: the same array again draws only those two.
map=(mandelbrot --size 1500)
"$render" tiles "${map[@]}" -o one-run-map
expect_map() { # FOLDER
    diff -r one-run-map "$1" >/dev/null || fail "the pyramid in $1 differs from the one drawn in one run"
}
# Each tile's path in the pyramid, inode and time of change (names repeat from level to level).
tile_states() {
    find "$1/mandelbrot_files" -name '*.png' -printf '%P %i %T@\n' | sort
}
PARTS=5 CPUS=1 OUT=map bash "$examples/slurm-tiles.sh" "${map[@]}" >map.job
cluster_wait "$(cat map.job)"
expect_map map
tiles_before=$(tile_states map)
rm map/mandelbrot_files/11/3_2.png
truncate -s 300 map/mandelbrot_files/10/1_1.png
PARTS=5 CPUS=1 OUT=map bash "$examples/slurm-tiles.sh" "${map[@]}" >map.job
cluster_wait "$(cat map.job)"
changed=$(comm -13 <(echo "$tiles_before") <(tile_states map) | cut -d' ' -f1)
[[ $(echo $changed) == "10/1_1.png 11/3_2.png" ]] ||
    fail "the tiles' array run again with --keep-existing drew [$(echo $changed)] again, expected 10/1_1.png 11/3_2.png"
expect_map map
pass "Slurm drew a pyramid of tiles in 5 parts as a job array, the same as one run, and again only a lost and a damaged tile"

# The same recipes with GNU parallel on this machine, again with fewer parts and frames after more, and
# then the renderer named by KVIRLAMO_RENDER: a stand-in that notes each call and runs this build's.
printf '#!/bin/sh\necho called >>%q\nexec %q "$@"\n' "$work/render-noted.calls" "$render" >render-noted
chmod +x render-noted
PARTS=8 OUT=parallel-poster.png bash "$examples/parallel-poster.sh" "${poster[@]}"
expect_poster parallel-poster.png
FRAMES=24 TASKS=4 OUT=parallel-film.mp4 bash "$examples/parallel-film.sh" "${film[@]}"
expect_film parallel-film.mp4 24
PARTS=3 OUT=parallel-map bash "$examples/parallel-tiles.sh" "${map[@]}"
expect_map parallel-map
KVIRLAMO_RENDER="$work/render-noted" PARTS=3 OUT=parallel-poster.png bash "$examples/parallel-poster.sh" "${poster[@]}"
expect_poster parallel-poster.png
KVIRLAMO_RENDER="$work/render-noted" FRAMES=12 TASKS=4 OUT=parallel-film.mp4 bash "$examples/parallel-film.sh" "${film[@]}"
expect_film parallel-film.mp4 12
calls=$( (cat render-noted.calls 2>/dev/null || true) | wc -l)
# 3 parts and their join, then 4 ranges of frames.
((calls == 8)) || fail "KVIRLAMO_RENDER named the renderer, and it was called $calls times, expected 8"
pass "GNU parallel drew the poster in 8 parts, then in 3, the film of 24 frames, then of 12, the second time through KVIRLAMO_RENDER, and a pyramid of tiles in 3 parts"

# A recipe away from any build tree, with no renderer on the path, says so in one line.
mkdir alone bare-path
cp "$examples/parallel-poster.sh" "$examples/find-renderer.sh" alone/
for tool in bash dirname realpath; do ln -s "$(command -v "$tool")" "bare-path/$tool"; done
status=0
PATH="$work/bare-path" bash alone/parallel-poster.sh "${poster[@]}" 2>alone.err || status=$?
((status == 2)) && [[ $(wc -l <alone.err) == 1 ]] && grep -q 'set KVIRLAMO_RENDER' alone.err ||
    fail "a recipe with no renderer to find ended with status $status and said: $(cat alone.err)"
pass "a recipe with no renderer to find said: $(cat alone.err)"
echo "test-cluster: $passed passed, 0 failed"
