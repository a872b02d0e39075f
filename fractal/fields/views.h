// The three views, their colour count and the presets each view applies before it draws.
#pragma once

#include "fractal/fields/draw_params.h"

#include <cstdint>

enum class View : int { Mandelbrot = 0, Julia = 1, Dragon = 2 };

// The colour count of every view: colour values lie from 0 to this number.
inline constexpr uint32_t kColorCount = 0xFFFFFF;

inline uint32_t ViewColorCount(View) { return kColorCount; }

struct PictureSize {
    uint32_t width;
    uint32_t height;
};

// The pixel size of each view's stored picture, and so of every drawing made in that view.
inline constexpr PictureSize StoredPictureSize(View view)
{
    constexpr PictureSize sizes[] = {{500, 608}, {600, 789}, {600, 600}};
    return sizes[static_cast<int>(view)];
}

// The view's own settings, written over what the click handler stored.
void ApplyPresets(View view, DrawParameters& params);
