// The Mandelbrot window read exactly from its decimal texts, for pictures whose pixels the doubles'
// coordinates no longer tell apart: where that line lies, and each pixel's point in many bits.
#pragma once

#include "fractal/deep/big_real.h"
#include "fractal/fields/draw_params.h"
#include "fractal/fields/field_texts.h"
#include "fractal/fields/views.h"

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <variant>

struct DeepWindow {
    BigReal x0, x1, y0, y1; // the edges, read from their texts at `bits` bits
    mpq_class exactX0, exactX1, exactY0, exactY1; // the edges as their texts say, exactly
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t adder = 0;
    uint64_t depth = 0;     // the steps of a point that never escapes (MandelbrotDepth)
    mpfr_prec_t bits = 0;   // of the edges, the pixels' points and the reference orbits
};

// Whether the Mandelbrot picture of these fields is drawn deep: where a column's or a row's step is
// below kDeepStepUlps units in the last place of its axis's largest edge, the accumulated doubles are
// visibly uneven; and where edges that differ read as the same double. Edges that are the same number
// draw the window's picture of no width (or height), as everywhere.
inline constexpr double kDeepStepUlps = 64.0;
bool NeedsDeepDrawing(const MandelbrotFields& fields, PictureSize size);

// The pixel steps that a deep picture can reach: at least this (about 3.5e-306).
inline constexpr double kDeepestStep = 0x1p-1015;
// The most significant digits an edge's text may carry: more than the finest step needs anywhere.
inline constexpr int kMostEdgeDigits = 2000;

// The window of the fields read exactly, each edge to every digit it carries and the pixels' points to
// 2^-64 of a step, or the one-line reason why it cannot be drawn deep.
std::variant<DeepWindow, std::string> ReadDeepWindow(const MandelbrotFields& fields, PictureSize size);

// Pixel (column, row)'s point c = x0 + column·(x1 − x0)/width + (y1 − row·(y1 − y0)/height)·i, exactly.
struct ExactPoint {
    mpq_class x, y;
};
ExactPoint ExactPixelPoint(const DeepWindow& window, uint32_t column, uint32_t row);

// Whether each part of a point rounded to bits is the exact one.
struct PointExactness {
    bool x = true;
    bool y = true;
};
// The point rounded once to nearest at `bits` bits (cx and cy take those bits).
PointExactness RoundedPoint(const ExactPoint& point, mpfr_prec_t bits, BigReal& cx, BigReal& cy);
// Pixel (column, row)'s point rounded once to nearest at the window's bits.
PointExactness PixelPoint(const DeepWindow& window, uint32_t column, uint32_t row, BigReal& cx, BigReal& cy);
