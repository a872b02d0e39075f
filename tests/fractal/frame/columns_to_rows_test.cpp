// Tests of copying a block of columns into a bitmap stored row after row.
#include "fractal/frame/columns_to_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Heights and column counts around the squares of pixels copied together and the rows fetched
// ahead, and a bitmap wider than the block.
TEST(CopyColumnsToRows, PutsEveryColumnInPlaceAndLeavesTheRestAlone)
{
    constexpr uint32_t kUntouchedPixel = 0xDEADBEEF;
    for (const uint32_t height : {1u, 3u, 4u, 15u, 16u, 17u, 33u, 37u})
    for (const uint32_t count : {1u, 3u, 4u, 9u, 40u}) {
        const size_t pixelsPerRow = count + 5;
        const uint32_t firstColumn = 2;
        std::vector<uint32_t> columns(size_t(count) * height);
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i] = uint32_t(i);
        std::vector<uint32_t> bitmap(pixelsPerRow * height, kUntouchedPixel);

        CopyColumnsToRows(columns.data(), count, height, bitmap.data() + firstColumn, pixelsPerRow);

        for (uint32_t row = 0; row < height; ++row)
            for (uint32_t x = 0; x < pixelsPerRow; ++x) {
                const bool inBlock = x >= firstColumn && x < firstColumn + count;
                const uint32_t expected = inBlock ? 0xFF000000 | ((x - firstColumn) * height + row) : kUntouchedPixel;
                ASSERT_EQ(bitmap[row * pixelsPerRow + x], expected) << "height " << height << ", " << count << " columns" << " (" << x << ", " << row << ")";
            }
    }
}

} // namespace
