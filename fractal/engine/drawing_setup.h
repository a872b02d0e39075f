// What a drawing fixes at its start: its parameters after presets, its size, its depth and the
// coordinates of its columns and rows. A drawing nested inside another cannot change them.
#pragma once

#include "fractal/fields/draw_params.h"
#include "fractal/fields/views.h"
#include "fractal/kernels/pixel_job.h"

#include <cstdint>
#include <vector>

struct DrawingSetup {
    View view = View::Mandelbrot;
    DrawParameters params;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t depth = 0;
    std::vector<double> columnX; // real part (Mandelbrot) or starting zr of each column
    std::vector<double> rowY;    // imaginary part (Mandelbrot) or starting zi of each row
};

DrawingSetup PrepareDrawing(View view, const DrawParameters& params, uint32_t width, uint32_t height);

// A fast kernel's job: the pixels of the drawing's columns from firstColumn on, their colours going
// to `colors`.
PixelJob PixelJobOf(const DrawingSetup& setup, uint32_t firstColumn, uint32_t* colors);

// One pixel's colour value by the view's scalar reference rule.
uint32_t ReferenceColor(const DrawingSetup& setup, uint32_t column, uint32_t row);
