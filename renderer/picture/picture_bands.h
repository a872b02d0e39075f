// A picture's rows cut into bands, drawn one after another, and into parts, drawn by separate runs.
#pragma once

#include "fractal/engine/drawing_setup.h"

#include <cstdint>

struct RowRange {
    uint32_t first = 0;
    uint32_t count = 0;

    uint32_t End() const { return first + count; }
    bool operator==(const RowRange&) const = default;
};

// Part `part` (from 0) of `parts` equal parts of the picture's rows, the last one taking the remainder.
RowRange PartRows(uint32_t height, uint32_t part, uint32_t parts);

// The rows of a band of the given width: a few megabytes of pixels, a whole number of the PNG
// writer's pieces, so that a banded picture compresses exactly as a whole one.
uint32_t BandRows(uint32_t width);

// The columns of one block of a band: a band is computed in blocks of about as many pixels as the
// window's blocks of 40 columns of a tall picture, however few its rows.
uint32_t BandBlockColumns(uint32_t bandRows);

// The drawing of the given rows of the whole picture: the same parameters, depth and columns, and
// the whole picture's row coordinates of these rows, so that every pixel is the whole picture's.
DrawingSetup BandSetup(const DrawingSetup& whole, RowRange rows);
