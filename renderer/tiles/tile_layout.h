// How a pyramid's levels are cut into tiles, where the tiles lie in its folder, and the Deep Zoom
// description (.dzi) that a viewer opens it by.
//
// A level is cut into squares of kPyramidTileSide pixels from its top left corner (the last column and row
// narrower); a tile is its square widened by kPyramidTileOverlap pixels on each side that has a neighbour, so
// that a viewer can hide the seams between tiles. Both as libvips' dzsave cuts by default.
#pragma once

#include "renderer/picture/picture_record.h"

#include "fractal/fields/views.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint32_t kPyramidTileSide = 254;
inline constexpr uint32_t kPyramidTileOverlap = 1;

struct PyramidTile {
    uint32_t level = 0;
    uint32_t column = 0; // from the left
    uint32_t row = 0;    // from the top
};

// The tiles across and down a level of the size.
uint32_t TileColumns(PictureSize level);
uint32_t TileRows(PictureSize level);

// The piece of its level's picture that a tile holds.
PictureCrop TileCrop(PictureSize level, uint32_t column, uint32_t row);

// Every tile's pixels added up over the whole pyramid of the picture, and the number of its tiles.
uint64_t PyramidPixels(PictureSize picture);
uint64_t PyramidTileCount(PictureSize picture);

// The name of a pyramid of the view in its folder: NAME.dzi and the tiles in NAME_files/.
std::string PyramidName(View view);

// A tile's file in the pyramid's folder: "NAME_files/LEVEL/COLUMN_ROW.png".
std::string TilePath(std::string_view name, const PyramidTile& tile);

// The Deep Zoom description of the pyramid of a picture of the size, tiles in PNG.
std::string DziText(PictureSize picture);

// The same as the object that OpenSeadragon takes instead of the .dzi file, tiles under NAME_files/:
// {"Image": {"xmlns": ..., "Url": "NAME_files/", "Format": "png", ...}}.
std::string DziObject(std::string_view name, PictureSize picture);
