// Computes a drawing's blocks of columns on the drawing's workers, for as long as the drawing lasts.
#pragma once

#include "fractal/engine/drawing_setup.h"
#include "fractal/engine/drawing_workers.h"
#include "fractal/kernels/pixel_job.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class DrawingEngine {
public:
    // Handles the window's pending events while a block is computed; returns true when the block is
    // to be dropped.
    using PumpEvents = std::function<bool()>;
    using Clock = WorkerPool::Clock;
    // The time between pumps of a caller that pumps only between blocks: ComputeBlock then waits for
    // its block without calling `pump`.
    static constexpr Clock::duration kNoPumpsWhileWaiting = Clock::duration::max();

    // How a drawing stands to the drawings whose engines are alive when it starts.
    enum class Start {
        Nested,    // drawn inside the live drawing's event pump: its blocks go first
        Following, // drawn after the live drawing ends (a film's next frame): its blocks come last
    };

    // The drawing's columns in blocks of `blockColumns` (the last one may be narrower), computed by
    // the workers.
    DrawingEngine(DrawingSetup setup, uint32_t blockColumns, DrawingWorkers& workers, Start start = Start::Nested);
    // Cancels the drawing's work and waits until no worker is left in it.
    ~DrawingEngine();
    DrawingEngine(const DrawingEngine&) = delete;
    DrawingEngine& operator=(const DrawingEngine&) = delete;

    const DrawingSetup& Setup() const { return setup_; }
    uint32_t BlockCount() const;
    // Block b's first column and its number of columns.
    uint32_t FirstColumn(uint32_t block) const { return block * blockColumns_; }
    uint32_t ColumnCount(uint32_t block) const;

    // The colour values of the block's columns, column after column, each from the top row down;
    // valid until the next call. Calls `pump` each time it has waited `timeBetweenPumps`; null when
    // `pump` asked to drop the block.
    const uint32_t* ComputeBlock(uint32_t block, const PumpEvents& pump, Clock::duration timeBetweenPumps);
    // Lets the workers compute the first blocks whenever the live drawings leave them idle, before
    // the drawing asks for them.
    void ComputeFirstBlocksMeanwhile();

private:
    // Blocks computed while the drawing shows the ones before: enough to keep the workers busy
    // while a slow block's last pixels end.
    static constexpr uint32_t kBlocksAhead = 4;

    struct Slot {
        PoolBlock block;
        std::vector<uint32_t> colors;
        uint32_t index = 0;
        bool queued = false;
    };

    // Puts the block in its slot and in the pool's queue at the given rank, unless it is queued there
    // already, in which case only its rank changes.
    Slot& Queue(uint32_t block, int rank);
    // Takes the slot's block out of the pool, whether complete or not: its colours are then the
    // drawing thread's.
    void TakeBack(Slot& slot);

    const DrawingSetup setup_;
    const uint32_t blockColumns_;
    CancelToken cancel_{false};
    // Block b in slot b % the slot count: the one asked for and those ahead of it.
    std::array<Slot, kBlocksAhead + 1> slots_;
    DrawingWorkers& workers_;
    // 0 for a drawing started from an idle window, one more for each drawing it is nested in.
    const int level_;
};
