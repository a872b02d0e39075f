// Tests of the division of a pyramid's tiles among runs: every tile in exactly one part, in the
// pyramid's order, each part of about as many pixels as every other.
#include "renderer/tiles/tile_parts.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <tuple>

namespace {

using TileKey = std::tuple<uint32_t, uint32_t, uint32_t>;

TEST(TilesParts, EveryTileFallsInExactlyOnePartOfBalancedPixels)
{
    for (const PictureSize poster : {PictureSize{1, 1}, PictureSize{1000, 829}, PictureSize{3000, 7}}) {
        const uint64_t tiles = PyramidTileCount(poster);
        uint64_t largestTile = 0;
        ForEachTileOfPart(poster, 0, 1, [&](const PyramidTile&, const PictureCrop& crop) {
            largestTile = std::max<uint64_t>(largestTile, uint64_t(crop.width) * crop.height);
        });
        for (const uint64_t parts : {uint64_t(1), uint64_t(2), uint64_t(3), uint64_t(7), tiles}) {
            if (parts > tiles)
                continue;
            std::map<TileKey, int> taken;
            std::optional<TileKey> last;
            for (uint32_t part = 0; part < parts; ++part) {
                uint64_t pixels = 0;
                ForEachTileOfPart(poster, part, uint32_t(parts), [&](const PyramidTile& tile, const PictureCrop& crop) {
                    const TileKey key{tile.level, tile.row, tile.column};
                    EXPECT_TRUE(!last || *last < key) << "the parts take the tiles out of order";
                    last = key;
                    ++taken[key];
                    pixels += uint64_t(crop.width) * crop.height;
                });
                const double share = double(PyramidPixels(poster)) / double(parts);
                EXPECT_LE(std::abs(double(pixels) - share), double(largestTile))
                    << poster.width << "x" << poster.height << " part " << part << "/" << parts;
            }
            EXPECT_EQ(taken.size(), tiles) << poster.width << "x" << poster.height << " in " << parts;
            for (const auto& [key, times] : taken)
                EXPECT_EQ(times, 1);
        }
    }
}

TEST(TilesParts, APartIsChosenByTheTilesMiddlePixel)
{
    // 10 pixels in 2 parts: a tile whose middle is at or past pixel 5 is the second part's.
    EXPECT_EQ(PartOfTile(0, 4, 10, 2), 0u);
    EXPECT_EQ(PartOfTile(4, 2, 10, 2), 1u);
    EXPECT_EQ(PartOfTile(3, 3, 10, 2), 0u);
    EXPECT_EQ(PartOfTile(9, 1, 10, 2), 1u);
    // A pyramid of a million by a million pixels in many parts: beyond 64 bits on the way.
    const uint64_t total = uint64_t(1333333) * 1000000;
    EXPECT_EQ(PartOfTile(total - 65536, 65536, total, 20000000), 19999999u);
}

} // namespace
