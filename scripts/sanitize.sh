#!/usr/bin/env bash
# Builds the drawing core and its tests with sanitizers and runs them, with assertions on:
#   bash scripts/sanitize.sh address   AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)
#   bash scripts/sanitize.sh thread    ThreadSanitizer (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
case "${1:-}" in
address)
    build=build-sanitize
    sanitizers="address,undefined,float-cast-overflow"
    ;;
thread)
    build=build-tsan
    sanitizers="thread"
    ;;
*)
    echo "usage: bash scripts/sanitize.sh address|thread" >&2
    exit 2
    ;;
esac
flags="-fsanitize=$sanitizers -fno-sanitize-recover=all -fno-omit-frame-pointer"
# RelWithDebInfo without its -DNDEBUG, so that the assertions are checked.
cmake -S . -B "$build" -G Ninja -DKVIRLAMO_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -UNDEBUG" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$sanitizers" >/dev/null
cmake --build "$build" -j"$(nproc)"
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir "$build" --output-on-failure -j2
