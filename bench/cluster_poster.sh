#!/usr/bin/env bash
# What splitting a poster over a batch system costs: the stored Mandelbrot fields at 4000x4864 drawn in
# one run of the renderer, against the same picture through Slurm on a private one-machine cluster (the
# shipped recipe: a job array of parts and a join job that depends on it, from submitting to the
# joined file), the join alone, and the renderer's start-up (a 1x1 picture). Medians of a few runs;
# wall times, and for single commands also the processor time they took (perf's task-clock), which
# the load of a shared machine moves less.
# Usage: bash bench/cluster_poster.sh [PARTS [RUNS]]   (8 parts, 3 runs; as root)
set -euo pipefail
cd "$(dirname "$0")/.."
parts=${1:-8}
runs=${2:-3}
source scripts/local-cluster.sh
cluster_install
bash scripts/install-packages.sh linux-perf
bash scripts/build.sh >/dev/null
export PATH="$PWD/build/renderer:$PATH"
examples="$PWD/docs/examples"
work=$(mktemp -d /tmp/kvirlamo-cluster-bench.XXXXXX)
trap 'cluster_stop; rm -rf "$work"' EXIT
cluster_start
cd "$work"
poster=(mandelbrot --size 4000x4864)

seconds_of() { # COMMAND...: its wall time in seconds
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    awk -v start="$start" -v end="$end" 'BEGIN { printf "%.3f\n", (end - start) / 1e9 }'
}

processor_seconds_of() { # COMMAND...: the processor time of all its threads, in seconds
    perf stat -x, -e task-clock -o /dev/stdout "$@" | awk -F, '$3 == "task-clock" { printf "%.3f\n", $1 / 1000 }'
}

ratio() { # A B: A / B
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
}

median() {
    sort -n | awk '{ value[NR] = $1 } END { print value[int((NR + 1) / 2)] }'
}

slurm_poster() { # CPUS
    rm -rf poster.png poster-parts
    cluster_wait "$(PARTS=$parts CPUS=$1 OUT=poster.png bash "$examples/slurm-poster.sh" "${poster[@]}")"
}

# The parts that the recipe drew, as it names them.
part_files=()
for ((part = 0; part < parts; ++part)); do part_files+=("poster-parts/part-$part-of-$parts.png"); done

join_parts() {
    kvirlamo-render join -o joined.png "${part_files[@]}"
}

one_run=$(for ((run = 0; run < runs; ++run)); do seconds_of kvirlamo-render "${poster[@]}" -o one.png; done | median)
one_run_cpu=$(for ((run = 0; run < runs; ++run)); do processor_seconds_of kvirlamo-render "${poster[@]}" -o one.png; done | median)
echo "one run of the renderer: $one_run s ($one_run_cpu s of processor time)"
for cpus in 1 "$(nproc)"; do
    through_slurm=$(for ((run = 0; run < runs; ++run)); do seconds_of slurm_poster "$cpus"; done | median)
    cmp -s <(convert poster.png rgb:-) <(convert one.png rgb:-) || { echo "the joined poster differs" >&2; exit 1; }
    echo "through Slurm, $parts parts with $cpus processor(s) each, and their join: $through_slurm s" \
        "($(ratio "$through_slurm" "$one_run") x one run)"
done
join=$(for ((run = 0; run < runs; ++run)); do seconds_of join_parts; done | median)
join_cpu=$(for ((run = 0; run < runs; ++run)); do
    processor_seconds_of kvirlamo-render join -o joined.png "${part_files[@]}"
done | median)
echo "the join alone: $join s ($(ratio "$join" "$one_run") of one run), $join_cpu s of processor time" \
    "($(ratio "$join_cpu" "$one_run_cpu") of one run's)"
start_up=$(for ((run = 0; run < 21; ++run)); do seconds_of kvirlamo-render mandelbrot --size 1x1 -o tiny.png; done | median)
start_up_cpu=$(for ((run = 0; run < 21; ++run)); do
    processor_seconds_of kvirlamo-render mandelbrot --size 1x1 -o tiny.png
done | median)
echo "the renderer's start-up (a 1x1 picture): $start_up s, $start_up_cpu s of processor time"
