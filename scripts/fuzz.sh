#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, with assertions on, into build-fuzz/, and runs each for a bounded time
# on a scratch copy of its seeds (fuzz/corpus/TARGET/, which stays as it is):
#   bash scripts/fuzz.sh [SECONDS]   each target's time, 75 s when not given
# Exits non-zero when a target finds a crash, a hang, a leak, an allocation of over 256 MB or a failed
# check; the input that shows it is kept in build-fuzz/findings/TARGET/ and the target's output in
# build-fuzz/TARGET.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-75}
if [[ ! $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bash scripts/fuzz.sh [SECONDS]" >&2
    exit 2
fi
bash scripts/install-packages.sh clang libclang-rt-14-dev

build=build-fuzz
targets=(part_file field_text command_line)
sanitizers="address,undefined"
# RelWithDebInfo without its -DNDEBUG, so that the assertions are checked.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKVIRLAMO_BUILD_FUZZERS=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -UNDEBUG" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,$sanitizers -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$sanitizers" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzzer}"

failed=0
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    findings=$build/findings/$target
    rm -rf "$corpus" "$findings"
    mkdir -p "$corpus" "$findings"
    cp fuzz/corpus/"$target"/* "$corpus"/
    dictionary=()
    [[ -f fuzz/$target.dict ]] && dictionary=(-dict="fuzz/$target.dict")
    log=$build/$target.log
    if "$build/fuzz/${target}_fuzzer" "${dictionary[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=256 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz.sh: $target: ${runs:-?} runs in $seconds s, nothing found"
    else
        echo "fuzz.sh: $target found a fault: $(ls "$findings" | head -1) in $findings (see $log)" >&2
        failed=1
    fi
done
exit "$failed"
