// Tests of the explorer's tile grid: every pixel of a tile down to the deepest level has exactly the
// coordinates of its place in the grid as the Mandelbrot view accumulates them, one level deeper
// they do not, and a tile's field texts read back to its edges.
#include "renderer/serve/tile_grid.h"

#include "fractal/engine/drawing_setup.h"
#include "fractal/fields/field_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The tiles of a level that touch its corners and its middle.
std::vector<TileAddress> EdgeTiles(int level)
{
    const uint64_t last = (uint64_t(1) << level) - 1;
    return {{level, 0, 0}, {level, last, last}, {level, 0, last}, {level, last, 0}, {level, last / 2, (last + 1) / 2}};
}

// Whether every column and row coordinate of the tile's drawing, as the view accumulates them, is the
// grid's X0 + i * pixel and Y1 - j * pixel, worked out in whole pixels (exact in int64) and scaled.
bool DrawingHasGridCoordinates(const TileAddress& tile)
{
    const TileEdges edges = EdgesOf(tile);
    const DrawParameters params{edges.X0, edges.X1, edges.Y0, edges.Y1, 0.0, 0.0, kColorCount, 21042};
    const DrawingSetup setup = PrepareDrawing(View::Mandelbrot, params, kTileSide, kTileSide);
    const int pixelExponent = -(tile.level + 6);
    // -2.5 and 2 in pixels, and a tile's side: whole numbers at every level.
    const int64_t left = -5 * (int64_t(1) << (tile.level + 5));
    const int64_t top = int64_t(1) << (tile.level + 7);
    const int64_t firstColumn = left + int64_t(tile.x) * kTileSide;
    const int64_t firstRow = top - int64_t(tile.y) * kTileSide;
    for (uint32_t i = 0; i < kTileSide; ++i)
        if (setup.columnX[i] != std::ldexp(double(firstColumn + i), pixelExponent) ||
            setup.rowY[i] != std::ldexp(double(firstRow - i), pixelExponent))
            return false;
    return true;
}

TEST(TileGrid, EveryPixelHasItsGridCoordinatesDownToTheDeepestLevel)
{
    for (const int level : {0, 1, 2, 20, 44, kDeepestLevel})
        for (const TileAddress& tile : EdgeTiles(level))
            EXPECT_TRUE(DrawingHasGridCoordinates(tile)) << "level " << level << " tile " << tile.x << "/" << tile.y;
}

TEST(TileGrid, OneLevelDeeperThePixelsNearTheLeftEdgeRunTogether)
{
    // At -2.5 a double's last bit is 2^-51; a pixel one level deeper is 2^-52.
    EXPECT_FALSE(DrawingHasGridCoordinates({kDeepestLevel + 1, 0, 0}));
}

TEST(TileGrid, FieldTextsReadBackToTheEdgesAndTheAdder)
{
    for (const int level : {0, 3, 20, kDeepestLevel})
        for (const TileAddress& tile : EdgeTiles(level)) {
            const MandelbrotFields fields = TileFields(tile, 377);
            DrawParameters read;
            ReadMandelbrotFields(fields, read);
            const TileEdges edges = EdgesOf(tile);
            EXPECT_EQ(read.xmin, edges.X0) << fields.X0;
            EXPECT_EQ(read.xmax, edges.X1) << fields.X1;
            EXPECT_EQ(read.ymin, edges.Y0) << fields.Y0;
            EXPECT_EQ(read.ymax, edges.Y1) << fields.Y1;
            EXPECT_EQ(read.adder, 377u);
            EXPECT_EQ(edges.X1 - edges.X0, std::ldexp(kMapSide, -level));
            EXPECT_EQ(edges.Y1 - edges.Y0, std::ldexp(kMapSide, -level));
        }
    const MandelbrotFields whole = TileFields({0, 0, 0}, 21042);
    EXPECT_EQ(whole.X0 + " " + whole.X1 + " " + whole.Y0 + " " + whole.Y1, "-2.5 1.5 -2 2");
}

TEST(TileGrid, ReadsTilePathsWithinTheGridAlone)
{
    struct Case {
        const char* path;
        bool valid;
    };
    const Case cases[] = {
        {"0/0/0", true},          {"3/7/0", true},           {"45/35184372088831/0", true},
        {"3/8/0", false},         {"3/0/8", false},          {"46/0/0", false},
        {"-1/0/0", false},        {"1/-1/0", false},         {"a/0/0", false},
        {"1/0", false},           {"1/0/0/0", false},        {"", false},
        {"1/+1/0", false},        {"1/ 1/0", false},         {"1/0x1/0", false},
        {"100/0/0", false},       {"45/99999999999999999/0", false},
    };
    for (const Case& c : cases) {
        const auto read = ParseTilePath(c.path);
        EXPECT_EQ(std::holds_alternative<TileAddress>(read), c.valid) << c.path;
    }
    const auto tile = std::get<TileAddress>(ParseTilePath("3/7/2"));
    EXPECT_EQ(tile.level, 3);
    EXPECT_EQ(tile.x, 7u);
    EXPECT_EQ(tile.y, 2u);
}

} // namespace
