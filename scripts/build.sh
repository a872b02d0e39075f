#!/usr/bin/env bash
# Configures and builds everything (program, renderer, tests, benchmarks) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVIRLAMO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build -j"$(nproc)"
