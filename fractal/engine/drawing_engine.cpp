// Computes a drawing's blocks of columns on the shared workers, for as long as the drawing lasts.
//
// Threads. The drawing thread (the window's) creates each engine, calls it and destroys it; a
// drawing nested in one of its event pumps creates its own engine on the same thread, so the live
// engines form a stack by nesting level and only the innermost level is called. A following engine
// (a film's next frame) takes the level of the innermost one and may be created before that one ends.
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
// waits, the drawing thread pumps events every 10 ms. When the pump asks for a stop, or the drawing
// ends any other way, the engine's destructor sets its cancel token (kernels look at it every few
// dozen steps), removes its blocks from the queue and waits until no worker is inside them. A nested
// drawing thus ends with no work left in the pool, and the interrupted drawing goes on waiting for
// its block, which the workers take up again.
#include "fractal/engine/drawing_engine.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace {

constexpr auto kTimeBetweenPumps = std::chrono::milliseconds(10);
constexpr int kFollowingRank = -1;
constexpr int kAheadRank = 0;

// Known to the drawing thread only: the nesting level of each live engine.
std::vector<int> gLiveLevels;
std::thread::id gDrawingThread;

// -1 when no engine is alive.
int InnermostLevel()
{
    return gLiveLevels.empty() ? -1 : *std::ranges::max_element(gLiveLevels);
}

} // namespace

DrawingEngine::DrawingEngine(DrawingSetup setup, uint32_t blockColumns, WorkerPool& pool, Start start)
    : setup_(std::move(setup)), blockColumns_(blockColumns),
      level_(start == Start::Nested ? InnermostLevel() + 1 : std::max(InnermostLevel(), 0)), pool_(pool)
{
    assert(blockColumns > 0);
    assert(gLiveLevels.empty() || gDrawingThread == std::this_thread::get_id());
    gDrawingThread = std::this_thread::get_id();
    gLiveLevels.push_back(level_);
}

DrawingEngine::~DrawingEngine()
{
    assert(level_ == InnermostLevel() && gDrawingThread == std::this_thread::get_id());
    cancel_.store(true, std::memory_order_relaxed);
    for (Slot& slot : slots_)
        TakeBack(slot);
    gLiveLevels.erase(std::ranges::find(gLiveLevels, level_));
}

void DrawingEngine::ComputeFirstBlocksMeanwhile()
{
    assert(gDrawingThread == std::this_thread::get_id());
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

const uint32_t* DrawingEngine::ComputeBlock(uint32_t block, const PumpEvents& pump)
{
    assert(level_ == InnermostLevel() && gDrawingThread == std::this_thread::get_id());
    assert(block < BlockCount());
    // The block asked for outranks every block computed ahead, and those of the drawings this one is
    // nested in.
    Slot& slot = Queue(block, kAheadRank + 1 + level_);
    for (uint32_t ahead = block + 1; ahead <= block + kBlocksAhead && ahead < BlockCount(); ++ahead)
        Queue(ahead, kAheadRank);

    auto nextPump = WorkerPool::Clock::now() + kTimeBetweenPumps;
    while (!pool_.WaitUntilComplete(slot.block, nextPump)) {
        if (pump())
            return nullptr;
        nextPump = WorkerPool::Clock::now() + kTimeBetweenPumps;
    }
    TakeBack(slot);
    return slot.colors.data();
}

DrawingEngine::Slot& DrawingEngine::Queue(uint32_t block, int rank)
{
    Slot& slot = slots_[block % slots_.size()];
    if (slot.queued && slot.index == block) {
        pool_.SetRank(slot.block, rank);
        return slot;
    }
    TakeBack(slot);
    const uint32_t columns = ColumnCount(block);
    slot.index = block;
    slot.colors.resize(size_t(columns) * setup_.height);
    slot.block = PoolBlock{PixelJobOf(setup_, FirstColumn(block), slot.colors.data()), &cancel_,
                           columns * setup_.height, rank};
    slot.queued = true;
    pool_.Add(slot.block);
    return slot;
}

void DrawingEngine::TakeBack(Slot& slot)
{
    if (!slot.queued)
        return;
    pool_.Remove(slot.block);
    slot.queued = false;
}
