// A picture's bitmap as the drawing core's pixel target: a QImage written in place.
#pragma once

#include "fractal/frame/pixel_target.h"

#include <QImage>

#include <cstdint>
#include <functional>

class ImageBitmap : public PixelTarget {
public:
    // `changed` runs at every unmap that follows a write, so that the picture is repainted at the next
    // event pump.
    ImageBitmap(const QImage& picture, std::function<void()> changed);

    uint32_t Width() const override;
    uint32_t Height() const override;
    bool Map() override;
    void SetPixel(uint32_t x, uint32_t y, uint32_t argb) override;
    void SetColumns(uint32_t x, uint32_t count, const uint32_t* colors) override;
    void Unmap() override;

    const QImage& Image() const { return image_; }

private:
    QImage image_;
    std::function<void()> changed_;
    uint32_t* pixels_ = nullptr;
    qsizetype pixelsPerLine_ = 0;
    bool written_ = false;
};
