#!/usr/bin/env bash
# Configures and builds everything (program, renderer, tests, benchmarks) into build/, after installing
# the explorer's viewer and browser driver from explorer/package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."
# npm ci starts from nothing each time; its record in node_modules tells that the lock file has not changed.
if [[ ! explorer/node_modules/.package-lock.json -nt explorer/package-lock.json ]]; then
    (cd explorer && npm ci --no-audit --no-fund >/dev/null)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVIRLAMO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build -j"$(nproc)"
