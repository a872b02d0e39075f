// The headless renderer's stand-in for the window: one in-memory bitmap, a drawing clock and a
// progress bar on a terminal.
#pragma once

#include "fractal/frame/drawing_host.h"
#include "fractal/frame/memory_target.h"
#include "progress_bar.h"

#include <chrono>
#include <cstdint>

class RenderHost : public DrawingHost {
public:
    RenderHost(View view, PictureSize size);

    PixelTarget& ViewBitmap(View view) override;
    void SetDrawingSize(uint32_t, uint32_t, uint32_t) override {}
    void PumpEvents() override;

    const MemoryTarget& Bitmap() const { return bitmap_; }
    // The columns drawn so far, which the progress bar shows.
    uint32_t DrawnColumns() const { return bitmap_.drawnColumns; }
    // From the first mapping of the bitmap to its last unmapping.
    double DrawingMilliseconds() const;
    void FinishProgress();

private:
    using Clock = std::chrono::steady_clock;

    // Counts the columns drawn and times the drawing as the frame maps, writes and unmaps the bitmap.
    // (The frame also unmaps it for the event pumps while a block is computed: those show nothing new.)
    class ClockedBitmap : public MemoryTarget {
    public:
        ClockedBitmap(PictureSize size, uint32_t fill) : MemoryTarget(size.width, size.height, fill) {}
        bool Map() override;
        void SetColumns(uint32_t x, uint32_t count, const uint32_t* colors) override;
        void Unmap() override;
        Clock::time_point firstMap{};
        Clock::time_point lastUnmap{};
        uint32_t drawnColumns = 0;
    };

    View view_;
    ClockedBitmap bitmap_;
    MemoryTarget unused_{1, 1};
    bool showProgress_;
    ProgressBar progress_{stderr};
    Clock::time_point start_ = Clock::now();
};
