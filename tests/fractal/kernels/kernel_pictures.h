// Whole pictures drawn straight by one kernel, and by the plain rules, for tests that compare them.
#pragma once

#include "fractal/engine/drawing_setup.h"
#include "fractal/kernels/kernel_choice.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

// Hands out every pixel of a picture in runs of one length, so that lanes start out of step. Every
// fifth time it hands out nothing, as a block's runs do while a block of higher rank has pixels to
// hand out: the kernel then ends the pixels in its lanes and returns, and is called again.
class WholePicture final : public PixelRuns {
public:
    WholePicture(uint32_t pixels, uint32_t runLength) : pixels_(pixels), runLength_(runLength) {}

    bool Next(uint32_t& begin, uint32_t& end) override
    {
        if (next_ >= pixels_ || ++requests_ % 5 == 0)
            return false;
        begin = next_;
        end = next_ = std::min(pixels_, next_ + runLength_);
        return true;
    }
    bool PixelsLeft() const { return next_ < pixels_; }

private:
    const uint32_t pixels_;
    const uint32_t runLength_;
    uint32_t next_ = 0;
    int requests_ = 0;
};

// The colours of the whole picture, column by column; whether every call of the kernel completed, and
// how many pixels were found to repeat or proven never to escape.
struct KernelPicture {
    std::vector<uint32_t> colors;
    bool completed = true;
    uint64_t cycledPixels = 0;
    uint64_t provenPixels = 0;
};

// Short runs make groups of pixels across columns; long ones, groups within a column.
inline constexpr uint32_t kShortRun = 7;
inline constexpr uint32_t kLongRun = 97;

inline KernelPicture ComputeWithKernel(Kernel kernel, const DrawingSetup& setup, uint32_t runLength = kShortRun)
{
    KernelPicture picture;
    picture.colors.assign(size_t(setup.width) * setup.height, 0xDEADBEEF);
    const PixelJob job = PixelJobOf(setup, 0, picture.colors.data());
    const CancelToken notCancelled{false};
    WholePicture runs(uint32_t(picture.colors.size()), runLength);
    while (runs.PixelsLeft()) {
        const RunOutcome outcome = ComputeRuns(kernel, job, runs, notCancelled);
        picture.completed = picture.completed && outcome.completed;
        picture.cycledPixels += outcome.cycledPixels;
        picture.provenPixels += outcome.provenPixels;
    }
    return picture;
}

// The plain rules' colours, column by column, on two threads: points that never escape are stepped to
// the depth.
inline std::vector<uint32_t> ReferencePicture(const DrawingSetup& setup)
{
    std::vector<uint32_t> colors(size_t(setup.width) * setup.height);
    auto drawColumns = [&](uint32_t first) {
        for (uint32_t column = first; column < setup.width; column += 2)
            for (uint32_t row = 0; row < setup.height; ++row)
                colors[size_t(column) * setup.height + row] = ReferenceColor(setup, column, row);
    };
    std::thread other(drawColumns, 1);
    drawColumns(0);
    other.join();
    return colors;
}
