// Computes a drawing's blocks of columns on the shared workers, for as long as the drawing lasts.
//
// Threads. The drawing thread (the window's) creates each engine, calls it and destroys it; a
// drawing nested in one of its event pumps creates its own engine on the same thread, so the live
// engines form a stack and only the innermost one is called. The pool's workers compute runs of
// pixels and touch nothing else.
//
// Memory. The engine's setup is read-only while it lives. Each slot's colours belong to the workers
// from the moment its block is added to the pool until the engine removes it, and to the drawing
// thread outside that time: it reads them only after the pool reported the block complete or
// removed it, both with the pool's mutex held.
//
// Order of events. A block asked for ranks by the drawing's nesting level, so a nested drawing's
// blocks go first; the block after it is computed ahead at the lowest rank. While it waits, the
// drawing thread pumps events every 10 ms. When the pump asks for a stop, or the drawing ends any
// other way, the engine's destructor sets its cancel token (kernels look at it every few dozen
// steps), removes its blocks from the queue and waits until no worker is inside them. A nested
// drawing thus ends with no work left in the pool, and the interrupted drawing goes on waiting for
// its block, which the workers take up again.
#include "drawing_engine.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace {

constexpr auto kTimeBetweenPumps = std::chrono::milliseconds(10);
constexpr int kAheadRank = 0;

// Known to the drawing thread only.
int gLiveEngines = 0;
std::thread::id gDrawingThread;

} // namespace

DrawingEngine::DrawingEngine(DrawingSetup setup)
    : setup_(std::move(setup)), level_(gLiveEngines), pool_(WorkerPool::Shared())
{
    assert(gLiveEngines == 0 || gDrawingThread == std::this_thread::get_id());
    gDrawingThread = std::this_thread::get_id();
    ++gLiveEngines;
}

DrawingEngine::~DrawingEngine()
{
    assert(level_ == gLiveEngines - 1 && gDrawingThread == std::this_thread::get_id());
    cancel_.store(true, std::memory_order_relaxed);
    for (Slot& slot : slots_)
        Drop(slot);
    --gLiveEngines;
}

const uint32_t* DrawingEngine::ComputeBlock(uint32_t firstColumn, uint32_t columnCount, const PumpEvents& pump)
{
    assert(level_ == gLiveEngines - 1 && gDrawingThread == std::this_thread::get_id());
    const int askedRank = kAheadRank + 1 + level_;
    Slot& slot = SlotFor(firstColumn, columnCount);
    if (slot.queued)
        pool_.SetRank(slot.block, askedRank);
    else
        Start(slot, firstColumn, columnCount, askedRank);
    StartNextAhead(firstColumn + columnCount, columnCount, slot);

    auto nextPump = WorkerPool::Clock::now() + kTimeBetweenPumps;
    while (!pool_.WaitUntilComplete(slot.block, nextPump)) {
        if (pump())
            return nullptr;
        nextPump = WorkerPool::Clock::now() + kTimeBetweenPumps;
    }
    Drop(slot);
    return slot.colors.data();
}

// The slot computing that block, or else a slot other than `inUse` made free for it.
DrawingEngine::Slot& DrawingEngine::SlotFor(uint32_t firstColumn, uint32_t columnCount, const Slot* inUse)
{
    Slot* free = nullptr;
    for (Slot& slot : slots_) {
        if (slot.queued && slot.firstColumn == firstColumn && slot.columnCount == columnCount)
            return slot;
        if (&slot != inUse && (free == nullptr || !slot.queued))
            free = &slot;
    }
    Drop(*free);
    return *free;
}

void DrawingEngine::Start(Slot& slot, uint32_t firstColumn, uint32_t columnCount, int rank)
{
    assert(!slot.queued);
    slot.firstColumn = firstColumn;
    slot.columnCount = columnCount;
    slot.colors.resize(size_t(columnCount) * setup_.height);
    slot.block = PoolBlock{PixelJobOf(setup_, firstColumn, slot.colors.data()), &cancel_,
                           columnCount * setup_.height, rank};
    slot.queued = true;
    pool_.Add(slot.block);
}

// The block after the one asked for is computed while the drawing shows that one and handles events.
void DrawingEngine::StartNextAhead(uint32_t nextColumn, uint32_t columnCount, const Slot& asked)
{
    if (nextColumn >= setup_.width)
        return;
    const uint32_t count = std::min(columnCount, setup_.width - nextColumn);
    Slot& slot = SlotFor(nextColumn, count, &asked);
    if (!slot.queued)
        Start(slot, nextColumn, count, kAheadRank);
}

void DrawingEngine::Drop(Slot& slot)
{
    if (!slot.queued)
        return;
    pool_.Remove(slot.block);
    slot.queued = false;
}
