// The few bitmap operations a drawing needs: its size, write access and setting one pixel.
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
    // Writes a whole column, argb[0] at row 0 down to the bottom row: one call, not one a pixel.
    virtual void SetColumn(uint32_t x, const uint32_t* argb) = 0;
    // Ends the write access; what was written is shown at the next repaint.
    virtual void Unmap() = 0;
};
