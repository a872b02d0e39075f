// What a fast kernel is given: the pixels of one block, handed out in runs, and where their colours go.
#pragma once

#include "fractal/views.h"

#include <cstdint>
#include <memory>

struct DrawingSetup;

// Hands out the pixels of a block in runs and tells when the work is to be abandoned.
// Only pure virtual functions here: kernels built for other instruction sets call them.
class PixelRuns {
public:
    // The next run [begin, end) of pixel indices to compute; false when none is left for this caller.
    virtual bool Claim(uint32_t& begin, uint32_t& end) = 0;
    // True once the block is dropped: the kernel then returns as soon as it can.
    virtual bool Cancelled() = 0;
    // True when the kernel is to pause as soon as it can, keeping the pixels it holds.
    virtual bool PauseDue() = 0;

protected:
    ~PixelRuns();
};

// A kernel at work on a job: it computes the pixels the job's runs hand out, and may pause.
class PixelComputation {
public:
    enum class Outcome {
        Finished,  // every pixel it claimed is done, and the runs hand out no more
        Paused,    // the runs asked for a pause: Run goes on from here
        Cancelled, // the job was cancelled: its pixels are left as they are
    };

    virtual ~PixelComputation() = default;
    virtual Outcome Run() = 0;
};

// Pixel index i of a block is column firstColumn + i / height, row i % height.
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
    PixelRuns* runs = nullptr;
    uint64_t cycledPixels = 0; // out: pixels whose iteration was found to repeat and jumped to its end
};

// The pixels of the drawing's columns from firstColumn on, their colours going to `colors`.
PixelJob PixelJobOf(const DrawingSetup& setup, uint32_t firstColumn, uint32_t* colors, PixelRuns* runs);
