// Tests of how a level is cut into tiles and of the pyramid's description.
#include "renderer/tiles/tile_layout.h"

#include "renderer/tiles/pyramid_levels.h"

#include <gtest/gtest.h>

namespace {

struct CropCase {
    PictureSize level;
    uint32_t column, row;
    PictureCrop crop;
};

// Tiles of 254 pixels overlapping by 1: the first column without its left overlap, inner ones with both,
// the last one narrower and without its right overlap; a level of one pixel is one tile of one pixel.
const CropCase kCropCases[] = {
    {{1, 1}, 0, 0, {0, 0, 1, 1}},
    {{254, 254}, 0, 0, {0, 0, 254, 254}},
    {{255, 254}, 0, 0, {0, 0, 255, 254}},
    {{255, 254}, 1, 0, {253, 0, 2, 254}},
    {{1000, 829}, 0, 0, {0, 0, 255, 255}},
    {{1000, 829}, 1, 1, {253, 253, 256, 256}},
    {{1000, 829}, 3, 3, {761, 761, 239, 68}},
    {{500, 415}, 1, 0, {253, 0, 247, 255}},
};

TEST(TilesLayout, ATileIsItsSquareWidenedByTheOverlapWhereItHasANeighbour)
{
    for (const CropCase& test : kCropCases) {
        EXPECT_EQ(TileCrop(test.level, test.column, test.row), test.crop)
            << test.level.width << "x" << test.level.height << " tile " << test.column << "_" << test.row;
    }
    EXPECT_EQ(TileColumns({254, 1}), 1u);
    EXPECT_EQ(TileColumns({255, 1}), 2u);
    EXPECT_EQ(TileRows({1000, 829}), 4u);
}

// The tiles of a level cover it, each pixel in one tile's square, and neighbours share their overlap.
TEST(TilesLayout, TheTilesOfALevelCoverItWithTheirOverlaps)
{
    for (const PictureSize level : {PictureSize{1, 1}, PictureSize{509, 3}, PictureSize{1000, 829}}) {
        uint32_t end = 0;
        for (uint32_t column = 0; column < TileColumns(level); ++column) {
            const PictureCrop crop = TileCrop(level, column, 0);
            EXPECT_EQ(crop.x, column == 0 ? 0 : end - 2 * kPyramidTileOverlap) << level.width << " column " << column;
            end = crop.x + crop.width;
        }
        EXPECT_EQ(end, level.width);
    }
}

TEST(TilesLayout, ThePyramidCountsEveryTileOfEveryLevel)
{
    // 1000x829: levels 0 to 8 are one tile each, level 9 (500x415) 2x2, level 10 (1000x829) 4x4.
    const PictureSize poster{1000, 829};
    EXPECT_EQ(PyramidTileCount(poster), 9u + 4 + 16);
    uint64_t pixels = 0;
    for (uint32_t level = 0; level <= DeepestLevel(poster); ++level) {
        const PictureSize size = LevelSize(poster, level);
        for (uint32_t row = 0; row < TileRows(size); ++row)
            for (uint32_t column = 0; column < TileColumns(size); ++column) {
                const PictureCrop crop = TileCrop(size, column, row);
                pixels += uint64_t(crop.width) * crop.height;
            }
    }
    EXPECT_EQ(PyramidPixels(poster), pixels);
}

TEST(TilesLayout, TheDescriptionNamesTheTilesAsDeepZoomViewersFindThem)
{
    EXPECT_EQ(DziText({24000, 19895}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Image xmlns=\"http://schemas.microsoft.com/deepzoom/2008\" Format=\"png\" Overlap=\"1\" "
              "TileSize=\"254\">\n  <Size Width=\"24000\" Height=\"19895\"/>\n</Image>\n");
    EXPECT_EQ(DziObject("julia", {600, 789}),
              "{\"Image\": {\"xmlns\": \"http://schemas.microsoft.com/deepzoom/2008\", \"Url\": \"julia_files/\", "
              "\"Format\": \"png\", \"Overlap\": \"1\", \"TileSize\": \"254\", \"Size\": {\"Width\": \"600\", "
              "\"Height\": \"789\"}}}");
    EXPECT_EQ(TilePath(PyramidName(View::Dragon), {12, 3, 40}), "dragon_files/12/3_40.png");
}

} // namespace
