// The three views, their names, their colour count and the presets each view applies before it draws.
#pragma once

#include "fractal/fields/draw_params.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

enum class View : int { Mandelbrot = 0, Julia = 1, Dragon = 2 };

inline constexpr View kAllViews[] = {View::Mandelbrot, View::Julia, View::Dragon};

// The view's name where a command names it: "mandelbrot", "julia", "dragon"; and back.
std::string_view ViewName(View view);
std::optional<View> ViewNamed(std::string_view name);

// Calls f with the view as a compile-time constant (a std::integral_constant), so that code written
// once for every view is compiled for each: the one place where such code turns on the view.
template <class F>
decltype(auto) WithView(View view, F&& f)
{
    switch (view) {
    case View::Mandelbrot:
        break;
    case View::Julia:
        return f(std::integral_constant<View, View::Julia>{});
    case View::Dragon:
        return f(std::integral_constant<View, View::Dragon>{});
    }
    return f(std::integral_constant<View, View::Mandelbrot>{});
}

// The colour count, the same in every view: colour values lie from 0 to this number.
inline constexpr uint32_t kColorCount = 0xFFFFFF;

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

// The plane window that a Julia view's presets set.
struct PlaneEdges {
    double xmin, xmax, ymin, ymax;
};
inline constexpr PlaneEdges kJuliaPresetEdges{-1.8, 1.8, -1.2, 1.2};
inline constexpr PlaneEdges kDragonPresetEdges{-0.4, 1.4, -0.8, 0.8};

// The view's own settings, written over what the click handler stored.
void ApplyPresets(View view, DrawParameters& params);
