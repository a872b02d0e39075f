// Copying whole columns of pixels, given column after column, into a bitmap stored row after row.
#include "columns_to_rows.h"

#include <algorithm>

namespace {

// Rows written together: their cache lines, for a block of columns, stay in the first-level cache.
constexpr uint32_t kRowsPerBand = 16;

} // namespace

void CopyColumnsToRows(const uint32_t* columns, uint32_t count, uint32_t height, uint32_t* firstPixel,
                       size_t pixelsPerRow)
{
    for (uint32_t bandTop = 0; bandTop < height; bandTop += kRowsPerBand) {
        const uint32_t bandBottom = std::min(height, bandTop + kRowsPerBand);
        for (uint32_t column = 0; column < count; ++column) {
            const uint32_t* from = columns + size_t(column) * height;
            for (uint32_t row = bandTop; row < bandBottom; ++row)
                firstPixel[row * pixelsPerRow + column] = from[row];
        }
    }
}
