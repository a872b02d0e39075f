// What the explorer's panel shows of the visible window: its fields, the renderer's commands that draw
// it, and the texts to type into the window's Mandelbrot tab.
#pragma once

#include "renderer/serve/tile_grid.h"

#include "fractal/palettes/palette.h"

#include <cstdint>
#include <optional>
#include <string>

// The width of a picture command when none is asked for, and a poster's.
inline constexpr uint32_t kPictureWidth = 1920;
inline constexpr uint32_t kPosterWidth = 8000;
// The most characters that a field of the window takes.
inline constexpr size_t kTabFieldLength = 10;

// The text of at most ten characters that reads as the nearest value to `value` (itself when its
// shortest text fits).
std::string TabFieldText(double value);

// Whether the window drawn from the tab's texts is this window closely enough: each of its edges
// lies within half a pixel of the tab's picture (500x608) from this window's edge, so that the
// tab draws the same place, at most half a pixel off.
bool TabTextsFit(const TileEdges& window, const TileEdges& typed);

// The answer of /api/window as JSON: "fields", "picture" (at `width` and the height that keeps the
// pixels square), "poster", "film" (from the whole map to here) and "window" ({"fits", "texts"}); the
// commands draw in the palette when one is given.
std::string WindowAnswer(const TileEdges& window, uint32_t adder, uint32_t width,
                         const std::optional<PaletteChoice>& palette = std::nullopt);
