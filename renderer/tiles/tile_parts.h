// The tiles of a pyramid divided among runs (--part K/N), so that a job array makes one pyramid.
//
// The tiles are taken in one order, level by level from level 0, each level row by row from the top,
// each row from the left; part K takes those whose middle pixel in that order falls in the K-th of N
// equal shares of all the tiles' pixels. Each part thus draws a run of whole rows of tiles, of about
// the same number of pixels as every other, and every tile falls in exactly one part.
#pragma once

#include "renderer/picture/picture_record.h"
#include "renderer/tiles/tile_layout.h"

#include <cstdint>
#include <functional>

// The part (from 0, below `parts`) that takes a tile of `pixels` pixels, after `before` pixels of the
// tiles before it, of `total` pixels in all.
uint32_t PartOfTile(uint64_t before, uint64_t pixels, uint64_t total, uint32_t parts);

// Calls `visit` with each tile of part `part` of `parts` of the pyramid of the picture, and its crop,
// in the pyramid's order.
void ForEachTileOfPart(PictureSize picture, uint32_t part, uint32_t parts,
                       const std::function<void(const PyramidTile&, const PictureCrop&)>& visit);
