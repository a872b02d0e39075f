// Computes the colours of a block of columns of a drawing, into memory of the drawing's own.
#pragma once

#include "drawing_setup.h"

#include <cstdint>
#include <functional>
#include <vector>

// Handles pending events while a block is being computed; returns true when the block must be dropped.
using WaitForBlock = std::function<bool()>;

// Fills `colors` with the colour values of columns [firstColumn, firstColumn + columnCount), column by
// column, each column from the top row down. Returns false when the block was dropped.
bool ComputeBlock(const DrawingSetup& setup, uint32_t firstColumn, uint32_t columnCount,
                  std::vector<uint32_t>& colors, const WaitForBlock& wait);
