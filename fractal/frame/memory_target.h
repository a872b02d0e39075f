// A pixel target held in memory, for drawing without a window.
#pragma once

#include "fractal/frame/pixel_target.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MemoryTarget : public PixelTarget {
public:
    MemoryTarget(uint32_t width, uint32_t height, uint32_t fill = 0);

    uint32_t Width() const override { return width_; }
    uint32_t Height() const override { return height_; }
    // Fails only for a bitmap without pixels.
    bool Map() override;
    // Writes are refused while the bitmap is not mapped, as a window's bitmap refuses them.
    void SetPixel(uint32_t x, uint32_t y, uint32_t argb) override;
    void SetColumns(uint32_t x, uint32_t count, const uint32_t* colors) override;
    void Unmap() override;

    uint32_t Pixel(uint32_t x, uint32_t y) const { return pixels_[size_t(y) * width_ + x]; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }

private:
    uint32_t width_;
    uint32_t height_;
    std::vector<uint32_t> pixels_;
    bool mapped_ = false;
};
