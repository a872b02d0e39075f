// What a drawing needs of the window it draws in: the views' bitmaps, its size fields and the event pump.
#pragma once

#include "fractal/frame/pixel_target.h"
#include "fractal/fields/views.h"

#include <chrono>
#include <cstdint>

class DrawingHost {
public:
    virtual ~DrawingHost() = default;

    // The bitmap that the view's picture shows; the same object for the whole drawing.
    virtual PixelTarget& ViewBitmap(View view) = 0;
    // Records the size and colour count of the picture being drawn (the window's mxx, mxy, mxc).
    virtual void SetDrawingSize(uint32_t mxx, uint32_t mxy, uint32_t mxc) = 0;
    // Handles every pending UI event and returns without waiting.
    virtual void PumpEvents() = 0;
    // How long a drawing may wait for a block of columns before it pumps events meanwhile;
    // DrawingEngine::kNoPumpsWhileWaiting when it pumps only after each block shown.
    virtual std::chrono::steady_clock::duration TimeBetweenPumps() const = 0;
};
