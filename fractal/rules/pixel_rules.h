// The three per-pixel rules in plain scalar code: the reference every fast path must match bit for bit.
//
// Each rule steps one point exactly as its view describes it. The depth (see counter_depth.h) only
// matters where the counter alone would never end the iteration: there it stops the point.
#pragma once

#include <cstdint>

// Mandelbrot view: z starts at 0 and c = x + yi; the counter is the colour value.
uint32_t MandelbrotColor(double x, double y, uint32_t n, uint32_t adder, uint64_t depth);

// Julia set view: z starts at the pixel's point, c = p + qi; escaped points are almost white.
uint32_t JuliaColor(double zr, double zi, double p, double q, uint32_t n, uint32_t adder, uint64_t depth);

// Julia dragon view: z <- lambda * z * (1 - z) with lambda = p + qi; escaped points are white.
uint32_t DragonColor(double zr, double zi, double p, double q, uint32_t n, uint32_t adder, uint64_t depth);
