// How a kernel ends a repeating point: the jump to its end and its colour there.
//
// Built for the baseline instruction set only, so that every kernel can call it.
#pragma once

#include "fractal/kernels/pixel_job.h"

#include <cstdint>

// A point that has passed every escape test up to `steps` and whose state equals bit for bit its state
// `span` steps earlier (a kernel's steps since it saved that state) never escapes: its colour is that
// of the state it reaches at the depth. Returns false, leaving `color` unset, when cancelled meanwhile.
bool RepeatingPixelColor(const PixelJob& job, double zr, double zi, double sumsq, double cx, double cy,
                         uint64_t steps, uint64_t span, const CancelToken& cancel, uint32_t& color);
