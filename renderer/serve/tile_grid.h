// The explorer's map of the Mandelbrot view as a grid of exact tiles: tile (level, x, y) and the
// fields whose picture it is.
//
// The map is the square X in [-2.5, 1.5], Y in [-2, 2]. Level L has 2^L x 2^L tiles of 256x256 pixels,
// y counted from the top; a tile's side is 2^(2-L) and a pixel's 2^-(L+6). Every edge is a multiple of
// the pixel size and the side a power of two, so the view's accumulated coordinates X0 + i*dx and
// Y1 - j*dy stay exact down to kDeepestLevel, where a pixel is the last bit of a double near 2.5.
#pragma once

#include "fractal/fields/field_texts.h"

#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr uint32_t kTileSide = 256;
inline constexpr int kDeepestLevel = 45;
inline constexpr double kMapLeft = -2.5;
inline constexpr double kMapTop = 2.0;
inline constexpr double kMapSide = 4.0;

struct TileAddress {
    int level = 0;
    uint64_t x = 0; // column, from the left
    uint64_t y = 0; // row, from the top
};

struct TileEdges {
    double X0, X1, Y0, Y1;
};

// The edges of a tile of the grid (its level at most kDeepestLevel, x and y below 2^level).
TileEdges EdgesOf(const TileAddress& tile);

// The tile's Mandelbrot fields: its edges as the shortest texts that read back to them, and the adder.
MandelbrotFields TileFields(const TileAddress& tile, uint32_t adder);

// Reads "L/X/Y" (decimal digits only) into a tile of the grid; the one-line reason when it is none.
std::variant<TileAddress, std::string> ParseTilePath(std::string_view text);
