// A picture's bitmap as the drawing core's pixel target: a QImage written in place.
#include "image_bitmap.h"

#include "fractal/frame/columns_to_rows.h"

#include <cassert>
#include <utility>

ImageBitmap::ImageBitmap(const QImage& picture, std::function<void()> changed)
    : image_(picture.convertToFormat(QImage::Format_ARGB32)), changed_(std::move(changed))
{
}

uint32_t ImageBitmap::Width() const
{
    return uint32_t(image_.width());
}

uint32_t ImageBitmap::Height() const
{
    return uint32_t(image_.height());
}

bool ImageBitmap::Map()
{
    if (image_.isNull())
        return false;
    // bits() detaches the image from any copy still being shown, so the write stays private to it.
    pixels_ = reinterpret_cast<uint32_t*>(image_.bits());
    pixelsPerLine_ = image_.bytesPerLine() / qsizetype(sizeof(uint32_t));
    return pixels_ != nullptr;
}

void ImageBitmap::SetPixel(uint32_t x, uint32_t y, uint32_t argb)
{
    assert(pixels_ != nullptr);
    written_ = true;
    pixels_[qsizetype(y) * pixelsPerLine_ + x] = argb;
}

void ImageBitmap::SetColumns(uint32_t x, uint32_t count, const uint32_t* colors)
{
    assert(pixels_ != nullptr);
    written_ = true;
    CopyColumnsToRows(colors, count, uint32_t(image_.height()), pixels_ + x, size_t(pixelsPerLine_));
}

void ImageBitmap::Unmap()
{
    pixels_ = nullptr;
    if (written_)
        changed_();
    written_ = false;
}
