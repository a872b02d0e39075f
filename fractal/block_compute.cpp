// Computes the colours of a block of columns of a drawing, into memory of the drawing's own.
#include "block_compute.h"

bool ComputeBlock(const DrawingSetup& setup, uint32_t firstColumn, uint32_t columnCount,
                  std::vector<uint32_t>& colors, const WaitForBlock&)
{
    colors.resize(size_t(columnCount) * setup.height);
    size_t index = 0;
    for (uint32_t column = firstColumn; column < firstColumn + columnCount; ++column)
        for (uint32_t row = 0; row < setup.height; ++row)
            colors[index++] = ReferenceColor(setup, column, row);
    return true;
}
