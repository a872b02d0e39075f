// Computes the colours of a block of columns of a drawing, into memory of the drawing's own.
//
// The calling thread and a worker thread on each other core compute the block with the active kernel
// (kernels/kernel_choice.h); every few milliseconds the calling thread stops to let the caller handle
// its events.
#pragma once

#include "drawing_setup.h"

#include <cstdint>
#include <functional>
#include <vector>

// Handles pending events while a block is being computed; returns true when the block must be dropped.
// It may itself compute a block (a nested drawing): that block gets the workers first.
using WaitForBlock = std::function<bool()>;

// Fills `colors` with the colour values of columns [firstColumn, firstColumn + columnCount), column by
// column, each column from the top row down. Calls `wait` from the calling thread only, at least every
// 20 ms until the block is complete. Returns false when the block was dropped.
bool ComputeBlock(const DrawingSetup& setup, uint32_t firstColumn, uint32_t columnCount,
                  std::vector<uint32_t>& colors, const WaitForBlock& wait);

// Stops computing the blocks ahead of a drawing that ended before its last column.
void DropBlocksComputedAhead();

// For tests: while held, the workers start on no block, so a block stays in progress until released.
void HoldBlockWorkers(bool held);
