// A pixel target held in memory, for drawing without a window.
#include "fractal/frame/memory_target.h"

#include "fractal/frame/columns_to_rows.h"

// Pixels lie row after row in one vector, filled at construction, and writes take effect only
// between Map and Unmap.
MemoryTarget::MemoryTarget(uint32_t width, uint32_t height, uint32_t fill)
    : width_(width), height_(height), pixels_(size_t(width) * height, fill)
{
}

bool MemoryTarget::Map()
{
    mapped_ = !pixels_.empty();
    return mapped_;
}

void MemoryTarget::SetPixel(uint32_t x, uint32_t y, uint32_t argb)
{
    if (mapped_)
        pixels_[size_t(y) * width_ + x] = argb;
}

void MemoryTarget::SetColumns(uint32_t x, uint32_t count, const uint32_t* colors)
{
    // Starting at pixel x of the top row and stepping by the full width places the block in its
    // columns.
    if (mapped_)
        CopyColumnsToRows(colors, count, height_, pixels_.data() + x, width_);
}

void MemoryTarget::Unmap()
{
    mapped_ = false;
}
