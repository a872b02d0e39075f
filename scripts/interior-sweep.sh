#!/usr/bin/env bash
# The whole sweep of pixels on the edges of the Mandelbrot set's cardioid and largest bulb: every kernel
# of this processor against the plain rule run to the depth, adders down to 1 (a few minutes).
# Exits non-zero if any pixel differs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build/tests/interior_sweep
