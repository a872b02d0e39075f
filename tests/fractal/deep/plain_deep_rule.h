// The Mandelbrot rule iterated plainly in many bits, rounded to nearest: slow, and exact wherever
// doubling its bits changes no pixel. What the deep engine is held to.
#pragma once

#include "fractal/deep/deep_window.h"

#include <cstdint>

// The rule's steps of pixel (column, row) of the window at the given bits: min(depth, 1 + the first j
// with |z_j|² ≥ 4).
uint64_t PlainDeepSteps(const DeepWindow& window, uint32_t column, uint32_t row, mpfr_prec_t bits);
