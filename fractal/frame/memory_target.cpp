// A pixel target held in memory, for drawing without a window.
#include "fractal/frame/memory_target.h"

#include "fractal/frame/columns_to_rows.h"

MemoryTarget::MemoryTarget(uint32_t width, uint32_t height, uint32_t fill)
    : width_(width), height_(height), pixels_(size_t(width) * height, fill)
{
}

bool MemoryTarget::Map()
{
    ++mapCount_;
    if (pixels_.empty() || (failFrom_ != 0 && mapCount_ >= failFrom_))
        return false;
    mapped_ = true;
    return true;
}

void MemoryTarget::SetPixel(uint32_t x, uint32_t y, uint32_t argb)
{
    if (!Writable())
        return;
    pixels_[size_t(y) * width_ + x] = argb;
}

void MemoryTarget::SetColumns(uint32_t x, uint32_t count, const uint32_t* colors)
{
    if (!Writable())
        return;
    CopyColumnsToRows(colors, count, height_, pixels_.data() + x, width_);
}

bool MemoryTarget::Writable()
{
    writesWhileUnmapped_ += !mapped_;
    return mapped_;
}

void MemoryTarget::Unmap()
{
    ++unmapCount_;
    mapped_ = false;
}
