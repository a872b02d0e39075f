// What a fast kernel is given: the pixels of a drawing's columns, the runs of them it computes, where
// their colours go, and the cancel token it looks at.
#pragma once

#include "fractal/fields/views.h"

#include <atomic>
#include <cstdint>

// Pixel index i is column firstColumn + i / height, row i % height.
struct PixelJob {
    View view = View::Mandelbrot;
    const double* columnX = nullptr; // of the whole drawing, indexed by column
    const double* rowY = nullptr;    // of the whole drawing, indexed by row
    double p = 0.0;
    double q = 0.0;
    uint32_t adder = 0;
    uint64_t depth = 0;
    uint32_t firstColumn = 0;
    uint32_t height = 0;
    uint32_t* colors = nullptr; // colour value of pixel i at colors[i]
};

// Hands a kernel the pixels it computes, a run at a time: the kernel asks for the next run while the
// pixels of the last one are still in its lanes, so that its lanes stay full.
class PixelRuns {
public:
    // The next run [begin, end) of pixel indices; false when none is left for this kernel.
    virtual bool Next(uint32_t& begin, uint32_t& end) = 0;

protected:
    ~PixelRuns() = default;
};

// Set by another thread to make a kernel return as soon as it can.
using CancelToken = std::atomic<bool>;

struct RunOutcome {
    bool completed = true;     // false: cancelled, the run's colours are partly written
    uint64_t cycledPixels = 0; // pixels whose iteration was found to repeat and jumped to its end
    uint64_t provenPixels = 0; // pixels shown never to escape and ended at once (Mandelbrot view)
};
