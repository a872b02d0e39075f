// Making a fast kernel's job from a drawing: its pixels, coordinates and counter.
#include "fractal/kernels/pixel_job.h"

#include "fractal/engine/drawing_setup.h"

PixelJob PixelJobOf(const DrawingSetup& setup, uint32_t firstColumn, uint32_t* colors)
{
    PixelJob job;
    job.view = setup.view;
    job.columnX = setup.columnX.data();
    job.rowY = setup.rowY.data();
    job.p = setup.params.p;
    job.q = setup.params.q;
    job.adder = setup.params.adder;
    job.depth = setup.depth;
    job.firstColumn = firstColumn;
    job.height = setup.height;
    job.colors = colors;
    return job;
}
