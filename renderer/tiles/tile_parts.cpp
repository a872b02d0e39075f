// The tiles of a pyramid divided among runs, by their pixels.
#include "tile_parts.h"

#include "renderer/tiles/pyramid_levels.h"

#include <cassert>

uint32_t PartOfTile(uint64_t before, uint64_t pixels, uint64_t total, uint32_t parts)
{
    assert(parts > 0 && before + pixels <= total && pixels > 0);
    // The tile's middle, 2 * before + pixels halves into, times the parts; past 2^64 for a large pyramid.
    const auto middle = static_cast<unsigned __int128>(2 * before + pixels) * parts;
    return uint32_t(middle / (static_cast<unsigned __int128>(2) * total));
}

void ForEachTileOfPart(PictureSize picture, uint32_t part, uint32_t parts,
                       const std::function<void(const PyramidTile&, const PictureCrop&)>& visit)
{
    const uint64_t total = PyramidPixels(picture);
    uint64_t before = 0;
    for (uint32_t level = 0; level <= DeepestLevel(picture); ++level) {
        const PictureSize size = LevelSize(picture, level);
        for (uint32_t row = 0; row < TileRows(size); ++row)
            for (uint32_t column = 0; column < TileColumns(size); ++column) {
                const PictureCrop crop = TileCrop(size, column, row);
                const uint64_t pixels = uint64_t(crop.width) * crop.height;
                const uint32_t taker = PartOfTile(before, pixels, total, parts);
                before += pixels;
                if (taker > part)
                    return; // the parts take the tiles in order
                if (taker == part)
                    visit({level, column, row}, crop);
            }
    }
}
