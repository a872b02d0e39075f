// Computes a drawing's blocks of columns on the drawing's workers, for as long as the drawing lasts.
//
// Threads. The drawing thread (the window's) creates each engine, calls it and destroys it; a
// drawing nested in one of its event pumps creates its own engine on the same thread, so the live
// engines on one set of workers form a stack by nesting level (kept with the workers) and only the
// innermost level is called. A following engine (a film's next frame) takes the level of the
// innermost one and may be created before that one ends.
// The pool's workers compute runs of pixels and touch nothing else.
//
// Memory. The engine's setup is read-only while it lives. Each slot's colours belong to the workers
// from the moment its block is added to the pool until the engine removes it, and to the drawing
// thread outside that time: it reads them only after the pool reported the block complete or
// removed it, both with the pool's mutex held.
//
// Order of events. A block asked for ranks by the drawing's nesting level, so a nested drawing's
// blocks go first; the few blocks after it are computed ahead at a low rank, and a following
// drawing's first blocks at a lower one still, so that they take only workers left idle. While it
// waits, the drawing thread pumps events as often as its caller asks (a window every few ms). When the
// pump asks for a stop, or the drawing ends any other way, the engine's destructor sets its cancel
// token (kernels look at it every few dozen steps), removes its blocks from the queue and waits until
// no worker is inside them. A nested drawing thus ends with no work left in the pool, and the
// interrupted drawing goes on waiting for its block, which the workers take up again.
#include "fractal/engine/drawing_engine.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace {

constexpr int kFollowingRank = -1;
constexpr int kAheadRank = 0;

// When a wait that began now is to end for a pump.
DrawingEngine::Clock::time_point NextPump(DrawingEngine::Clock::duration timeBetweenPumps)
{
    if (timeBetweenPumps == DrawingEngine::kNoPumpsWhileWaiting)
        return DrawingEngine::Clock::time_point::max();
    return DrawingEngine::Clock::now() + timeBetweenPumps;
}

} // namespace

DrawingEngine::DrawingEngine(DrawingSetup setup, uint32_t blockColumns, DrawingWorkers& workers, Start start)
    : setup_(std::move(setup)), blockColumns_(blockColumns), workers_(workers),
      level_(start == Start::Nested ? workers.InnermostLevel() + 1 : std::max(workers.InnermostLevel(), 0))
{
    assert(blockColumns > 0);
    workers_.Enter(level_);
}

DrawingEngine::~DrawingEngine()
{
    assert(level_ == workers_.InnermostLevel());
    cancel_.store(true, std::memory_order_relaxed);
    for (Slot& slot : slots_)
        TakeBack(slot);
    workers_.Leave(level_);
}

void DrawingEngine::ComputeFirstBlocksMeanwhile()
{
    assert(level_ <= workers_.InnermostLevel());
    for (uint32_t block = 0; block < kBlocksAhead && block < BlockCount(); ++block)
        Queue(block, kFollowingRank);
}

uint32_t DrawingEngine::BlockCount() const
{
    return (setup_.width + blockColumns_ - 1) / blockColumns_;
}

uint32_t DrawingEngine::ColumnCount(uint32_t block) const
{
    return std::min(blockColumns_, setup_.width - FirstColumn(block));
}

const uint32_t* DrawingEngine::ComputeBlock(uint32_t block, const PumpEvents& pump, Clock::duration timeBetweenPumps)
{
    assert(level_ == workers_.InnermostLevel());
    assert(block < BlockCount());
    // The block asked for outranks every block computed ahead, and those of the drawings this one is
    // nested in.
    Slot& slot = Queue(block, kAheadRank + 1 + level_);
    for (uint32_t ahead = block + 1; ahead <= block + kBlocksAhead && ahead < BlockCount(); ++ahead)
        Queue(ahead, kAheadRank);

    while (!workers_.Pool().WaitUntilComplete(slot.block, NextPump(timeBetweenPumps)))
        if (pump())
            return nullptr;
    TakeBack(slot);
    return slot.colors.data();
}

DrawingEngine::Slot& DrawingEngine::Queue(uint32_t block, int rank)
{
    Slot& slot = slots_[block % slots_.size()];
    if (slot.queued && slot.index == block) {
        workers_.Pool().SetRank(slot.block, rank);
        return slot;
    }
    TakeBack(slot);
    const uint32_t columns = ColumnCount(block);
    slot.index = block;
    slot.colors.resize(size_t(columns) * setup_.height);
    slot.block = PoolBlock{PixelJobOf(setup_, FirstColumn(block), slot.colors.data()), &cancel_,
                           columns * setup_.height, rank};
    slot.queued = true;
    workers_.Pool().Add(slot.block);
    return slot;
}

void DrawingEngine::TakeBack(Slot& slot)
{
    if (!slot.queued)
        return;
    workers_.Pool().Remove(slot.block);
    slot.queued = false;
}
