// Computes a drawing's blocks of columns on the shared workers, for as long as the drawing lasts.
#pragma once

#include "drawing_setup.h"
#include "kernels/pixel_job.h"
#include "worker_pool.h"

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class DrawingEngine {
public:
    // Handles the window's pending events while a block is computed; returns true when the block is
    // to be dropped.
    using PumpEvents = std::function<bool()>;

    explicit DrawingEngine(DrawingSetup setup);
    // Cancels the drawing's work and waits until no worker is left in it.
    ~DrawingEngine();
    DrawingEngine(const DrawingEngine&) = delete;
    DrawingEngine& operator=(const DrawingEngine&) = delete;

    const DrawingSetup& Setup() const { return setup_; }

    // The colour values of columns [firstColumn, firstColumn + columnCount), column after column, each
    // from the top row down; valid until the next call. Calls `pump` at least every 10 ms while it
    // waits; null when `pump` asked to drop the block.
    const uint32_t* ComputeBlock(uint32_t firstColumn, uint32_t columnCount, const PumpEvents& pump);

private:
    struct Slot {
        PoolBlock block;
        std::vector<uint32_t> colors;
        uint32_t firstColumn = 0;
        uint32_t columnCount = 0;
        bool queued = false;
    };

    Slot& SlotFor(uint32_t firstColumn, uint32_t columnCount, const Slot* inUse = nullptr);
    void Start(Slot& slot, uint32_t firstColumn, uint32_t columnCount, int rank);
    void StartNextAhead(uint32_t nextColumn, uint32_t columnCount, const Slot& asked);
    void Drop(Slot& slot);

    const DrawingSetup setup_;
    CancelToken cancel_{false};
    // The block asked for and the one after it, computed ahead.
    Slot slots_[2];
    // 0 for a drawing started from an idle window, one more for each drawing it is nested in.
    const int level_;
    WorkerPool& pool_;
};
