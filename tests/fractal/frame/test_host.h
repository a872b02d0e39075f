// A stand-in for the window in core tests: three in-memory bitmaps, the size fields, the drawing
// parameters and stop flag, its own workers and a pump hook.
#pragma once

#include "fractal/engine/usable_processors.h"
#include "fractal/frame/progressive_frame.h"
#include "tests/fractal/frame/test_bitmap.h"

#include <array>
#include <cstdint>
#include <functional>

// Filled into bitmaps before a drawing, so that untouched pixels are recognised.
inline constexpr uint32_t kUntouched = 0x12345678;

class TestHost : public DrawingHost {
public:
    explicit TestHost(uint32_t width = 500, uint32_t height = 608, Kernel kernel = BestKernel())
        : bitmaps_{TestBitmap(width, height, kUntouched), TestBitmap(width, height, kUntouched),
                   TestBitmap(width, height, kUntouched)},
          workers_(UsableProcessors(), kernel)
    {
    }

    explicit TestHost(std::array<TestBitmap, 3> bitmaps)
        : bitmaps_(std::move(bitmaps)), workers_(UsableProcessors(), BestKernel())
    {
    }

    // Draws the view as the window's draw button does after reading the fields into `params`.
    void Draw(View view) { RunFrame(view, params, stopRequested, workers_, *this); }

    PixelTarget& ViewBitmap(View view) override { return bitmaps_[size_t(view)]; }
    TestBitmap& Bitmap(View view) { return bitmaps_[size_t(view)]; }

    void SetDrawingSize(uint32_t width, uint32_t height, uint32_t colors) override
    {
        mxx = width;
        mxy = height;
        mxc = colors;
    }

    void PumpEvents() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
    }

    std::chrono::steady_clock::duration TimeBetweenPumps() const override { return timeBetweenPumps; }

    // The window's DrawParams and StopRequested.
    DrawParameters params;
    bool stopRequested = false;
    uint32_t mxx = 0;
    uint32_t mxy = 0;
    uint32_t mxc = 0;
    int pumps = 0;
    // Runs inside each pump, with the number of pumps so far: stands for the user's events.
    std::function<void(int)> onPump;
    // Pumps come only after each block shown unless a test asks for them while a block is computed.
    std::chrono::steady_clock::duration timeBetweenPumps = DrawingEngine::kNoPumpsWhileWaiting;

private:
    std::array<TestBitmap, 3> bitmaps_;
    DrawingWorkers workers_;
};
