// Copying whole columns of colour values, given column after column, into a bitmap of opaque pixels
// stored row after row.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies `count` columns of `height` colour values each (column i from columns[i * height] on, top
// row first) into the bitmap whose row y starts at firstPixel[y * pixelsPerRow]: column i becomes
// the bitmap's column i, each colour value (0xRRGGBB) an opaque pixel. Works through 4 rows at a
// time, all columns, so that each bitmap row is written at once, and turns squares of 4 by 4 pixels
// at once.
void CopyColumnsToRows(const uint32_t* columns, uint32_t count, uint32_t height, uint32_t* firstPixel,
                       size_t pixelsPerRow);
