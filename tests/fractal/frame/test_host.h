// A stand-in for the window in core tests: three in-memory bitmaps, the size fields and a pump hook.
#pragma once

#include "fractal/frame/drawing_host.h"
#include "tests/fractal/frame/test_bitmap.h"

#include <array>
#include <cstdint>
#include <functional>

// Filled into bitmaps before a drawing, so that untouched pixels are recognised.
inline constexpr uint32_t kUntouched = 0x12345678;

class TestHost : public DrawingHost {
public:
    TestHost(uint32_t width = 500, uint32_t height = 608)
        : bitmaps_{TestBitmap(width, height, kUntouched), TestBitmap(width, height, kUntouched),
                   TestBitmap(width, height, kUntouched)}
    {
    }

    TestHost(std::array<TestBitmap, 3> bitmaps) : bitmaps_(std::move(bitmaps)) {}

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

    uint32_t mxx = 0;
    uint32_t mxy = 0;
    uint32_t mxc = 0;
    int pumps = 0;
    // Runs inside each pump, with the number of pumps so far: stands for the user's events.
    std::function<void(int)> onPump;

private:
    std::array<TestBitmap, 3> bitmaps_;
};
