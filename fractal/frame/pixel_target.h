// The few bitmap operations a drawing needs: its size, write access and setting pixels.
#pragma once

#include <cstdint>

class PixelTarget {
public:
    virtual ~PixelTarget() = default;

    virtual uint32_t Width() const = 0;
    virtual uint32_t Height() const = 0;

    // Gives write access to the current pixels; false when the bitmap cannot be written.
    virtual bool Map() = 0;
    // Writes one opaque ARGB colour; row 0 is the top row. The caller stays inside the bitmap.
    virtual void SetPixel(uint32_t x, uint32_t y, uint32_t argb) = 0;
    // Writes `count` whole columns from column x on, given column after column, each from row 0
    // down to the bottom row: one call for a block of columns, not one a pixel. Each colour value
    // (pixel_colors.h) becomes an opaque pixel.
    virtual void SetColumns(uint32_t x, uint32_t count, const uint32_t* colors) = 0;
    // Ends the write access; what was written is shown at the next repaint.
    virtual void Unmap() = 0;
};
