// What a drawing fixes at its start (parameters, size, depth, coordinates) and the jobs it gives the kernels.
#include "fractal/engine/drawing_setup.h"

#include "fractal/rules/counter_depth.h"
#include "fractal/rules/pixel_rules.h"

#include <cassert>

namespace {

uint64_t DepthOf(View view, const DrawParameters& params)
{
    // The Mandelbrot view's presets set n to the colour count, which its depth takes for granted.
    assert(view != View::Mandelbrot || params.n == kColorCount);
    return view == View::Mandelbrot ? MandelbrotDepth(params.adder) : JuliaDepth(params.n, params.adder);
}

} // namespace

DrawingSetup PrepareDrawing(View view, const DrawParameters& params, uint32_t width, uint32_t height)
{
    DrawingSetup setup{view, params, width, height, DepthOf(view, params), {}, {}};
    const double dx = (params.xmax - params.xmin) / double(width);
    const double dy = (params.ymax - params.ymin) / double(height);
    setup.columnX.resize(width);
    setup.rowY.resize(height);
    if (view == View::Mandelbrot) {
        // The Mandelbrot view accumulates its coordinates, a running real part and a row table: that is
        // how the view draws. The far columns and rows differ in their last bits from xmin + column * dx
        // and ymax - row * dy, and some pixels' colours with them (known_pixels_test.cpp), so
        // multiplying them out would draw another picture.
        double x = params.xmin;
        for (double& columnX : setup.columnX) {
            columnX = x;
            x += dx;
        }
        double y = params.ymax;
        for (double& rowY : setup.rowY) {
            rowY = y;
            y -= dy;
        }
    } else {
        for (uint32_t column = 0; column < width; ++column)
            setup.columnX[column] = params.xmin + double(column) * dx;
        for (uint32_t row = 0; row < height; ++row)
            setup.rowY[row] = params.ymax - double(row) * dy;
    }
    return setup;
}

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

uint32_t ReferenceColor(const DrawingSetup& setup, uint32_t column, uint32_t row)
{
    const DrawParameters& params = setup.params;
    const double x = setup.columnX[column];
    const double y = setup.rowY[row];
    return WithView(setup.view, [&](auto view) {
        if constexpr (view == View::Mandelbrot)
            return MandelbrotColor(x, y, params.n, params.adder, setup.depth);
        else if constexpr (view == View::Julia)
            return JuliaColor(x, y, params.p, params.q, params.n, params.adder, setup.depth);
        else
            return DragonColor(x, y, params.p, params.q, params.n, params.adder, setup.depth);
    });
}
