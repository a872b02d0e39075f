#!/usr/bin/env bash
# Cross-builds the drawing core and its tests for arm64 into build-arm64/ and runs under qemu-user the
# tests that show its pictures are exact: the NEON and the scalar kernel against the reference rules,
# the known pixels with each, the proof that a Mandelbrot point never escapes, the field reading, the
# counter depths, the coordinates and the column copy;
# and the workers' queue, the drawing engine and the progressive frame, whose order, cancel, pumps and
# nesting hold on any processor at any speed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh g++-aarch64-linux-gnu qemu-user

cmake -S . -B build-arm64 -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVIRLAMO_CORE_ONLY=ON \
    -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake >/dev/null
cmake --build build-arm64 -j"$(nproc)"
ctest --test-dir build-arm64 --output-on-failure -j2 \
    -R '^(Kernels/|KnownPixels\.|DiscMapsIntoItself\.|ProvenNeverEscapes\.|KernelChoice\.|FieldGrammar\.|CounterDepth\.|DrawingSetup\.|CopyColumnsToRows\.|WorkerPool\.|DrawingEngine\.|ProgressiveFrame\.|Drawings/DrawingNestedWhileABlockIsComputed\.)'
