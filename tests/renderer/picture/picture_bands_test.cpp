// Tests of cutting a picture's rows into parts and bands, and of a band's coordinates.
#include "renderer/picture/picture_bands.h"
#include "renderer/png/png_stream.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureBands, PartsAreEqualBandsOfRowsTheLastTakingTheRemainder)
{
    // The expected rows follow from dividing the height by the number of parts and dropping the
    // fraction. For 100 rows in 7 parts that is 14 rows each, so part 6 starts at 84 and takes the
    // 16 rows left.
    const struct {
        uint32_t height, part, parts;
        RowRange rows;
    } cases[] = {
        {4864, 0, 1, {0, 4864}},  {4864, 0, 8, {0, 608}},  {4864, 7, 8, {4256, 608}}, {100, 0, 7, {0, 14}},
        {100, 6, 7, {84, 16}},    {5, 4, 5, {4, 1}},       {1, 0, 1, {0, 1}},
    };
    for (const auto& [height, part, parts, rows] : cases)
        EXPECT_EQ(PartRows(height, part, parts), rows) << part << "/" << parts << " of " << height;
}

TEST(PictureBands, ABandIsAFewMegabytesOfWholePiecesOfTheWriter)
{
    // The bounds count four bytes a pixel, from 1 MiB to 16 MiB. At width 1000000 a row takes
    // 4000000 bytes, so at most four rows fit.
    for (const uint32_t width : {1u, 61u, 500u, 4000u, 24000u, 349525u, 1000000u}) {
        const uint32_t rows = BandRows(width);
        EXPECT_EQ(rows % PngStream::RowsPerPiece(width), 0u) << width;
        EXPECT_LE(uint64_t(rows) * width * 4, uint64_t(16) << 20) << width;
        EXPECT_GE(uint64_t(rows) * width * 4, uint64_t(1) << 20) << width;
        EXPECT_GE(uint64_t(BandBlockColumns(rows)) * rows, 40u * 4864u / 2) << width;
    }
}

TEST(PictureBands, ABandTakesTheWholePicturesRowCoordinates)
{
    const DrawParameters params{-0.745464, -0.745388, 0.112967, 0.113030, 0.0, 0.0, 0xFFFFFF, 21042};
    const DrawingSetup whole = PrepareDrawing(View::Mandelbrot, params, 50, 608);
    // Rows 600 to 607 are the last eight of 608, so the expected rowY runs from entry 600 to the
    // end, copied and not computed afresh.
    const DrawingSetup band = BandSetup(whole, {600, 8});
    EXPECT_EQ(band.height, 8u);
    EXPECT_EQ(band.width, 50u);
    EXPECT_EQ(band.depth, whole.depth);
    EXPECT_EQ(band.columnX, whole.columnX);
    EXPECT_EQ(band.rowY, std::vector<double>(whole.rowY.begin() + 600, whole.rowY.end()));
}

} // namespace
