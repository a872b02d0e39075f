#!/usr/bin/env bash
# Cross-builds the drawing core and its tests for arm64 into build-arm64/ and runs under qemu-user the
# tests that show its pictures are exact: the NEON and the scalar kernel against the reference rules,
# the known pixels with each, the field reading, the counter depths, the coordinates and the column copy;
# and the workers' queue and the drawing engine, whose order and cancel hold on any processor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh g++-aarch64-linux-gnu qemu-user

cmake -S . -B build-arm64 -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVIRLAMO_CORE_ONLY=ON \
    -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake >/dev/null
cmake --build build-arm64 -j"$(nproc)"
# The drawing frame's tests are left out: they expect a block to take a few milliseconds at most.
ctest --test-dir build-arm64 --output-on-failure -j2 \
    -R '^(Kernels/|KnownPixels\.|KernelChoice\.|FieldGrammar\.|CounterDepth\.|DrawingSetup\.|CopyColumnsToRows\.|WorkerPool\.|DrawingEngine\.)'
