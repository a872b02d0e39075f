// A pool of worker threads and their queue of blocks by rank.
//
// A worker enters the queue's block of highest rank (the first added among equals) and runs the
// kernel there, counting itself inside the block meanwhile. The kernel claims the block's pixels a
// run at a time, with the mutex held, and computes them without; it gets no more once a block of
// higher rank has pixels to hand out, and once the pixels already in its lanes have ended the worker
// goes there.
// A block's colours are written by the workers inside it, each into its own runs, and read by its
// owner only once it is complete or removed: both are seen with the mutex held, after the workers'
// writes.
#include "fractal/engine/worker_pool.h"

#include <algorithm>
#include <cassert>
#include <utility>

// The runs of one block, for the kernel of a worker inside it.
class WorkerPool::BlockRuns final : public PixelRuns {
public:
    BlockRuns(WorkerPool& pool, PoolBlock& block) : pool_(pool), block_(block) {}
    bool Next(uint32_t& begin, uint32_t& end) override { return pool_.ClaimRun(block_, begin, end); }

private:
    WorkerPool& pool_;
    PoolBlock& block_;
};

namespace {

// Runs shrink as a block's pixels run out, so that the workers end a block at nearly the same time;
// long runs cost less to hand out.
constexpr uint32_t kShortestRun = 64;
constexpr uint32_t kLongestRun = 1024;

} // namespace

WorkerPool::WorkerPool(unsigned workerCount, BlockWork work)
    : workerCount_(workerCount), work_(std::move(work))
{
    assert(workerCount > 0);
    for (unsigned i = 0; i < workerCount_; ++i)
        workers_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(mutex_);
        assert(queue_.empty());
        stopping_ = true;
    }
    workAdded_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void WorkerPool::Add(PoolBlock& block)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(&block);
    }
    workAdded_.notify_all();
}

void WorkerPool::SetRank(PoolBlock& block, int rank)
{
    std::lock_guard lock(mutex_);
    block.rank = rank;
}

bool WorkerPool::WaitUntilComplete(const PoolBlock& block, Clock::time_point until)
{
    std::unique_lock lock(mutex_);
    return workerLeft_.wait_until(lock, until, [&] { return block.Complete(); });
}

void WorkerPool::Remove(PoolBlock& block)
{
    std::unique_lock lock(mutex_);
    block.nextPixel = block.pixelCount;
    workerLeft_.wait(lock, [&] { return block.workersInside == 0; });
    std::erase(queue_, &block);
}

PoolBlock* WorkerPool::BlockWithWork() const
{
    PoolBlock* found = nullptr;
    for (PoolBlock* block : queue_)
        if (block->HasPixelsToHandOut() && (found == nullptr || block->rank > found->rank))
            found = block;
    return found;
}

bool WorkerPool::ClaimRun(PoolBlock& block, uint32_t& begin, uint32_t& end)
{
    std::lock_guard lock(mutex_);
    for (const PoolBlock* other : queue_)
        if (other->rank > block.rank && other->HasPixelsToHandOut())
            return false;
    if (!block.HasPixelsToHandOut())
        return false;
    const uint32_t left = block.pixelCount - block.nextPixel;
    const uint32_t run = std::min(left, std::clamp(left / (2 * workerCount_), kShortestRun, kLongestRun));
    begin = block.nextPixel;
    end = block.nextPixel += run;
    return true;
}

void WorkerPool::Work()
{
    std::unique_lock lock(mutex_);
    while (true) {
        PoolBlock* block = nullptr;
        workAdded_.wait(lock, [&] { return stopping_ || (block = BlockWithWork()) != nullptr; });
        if (stopping_)
            return;
        ++block->workersInside;
        lock.unlock();
        BlockRuns runs(*this, *block);
        work_(block->job, runs, *block->cancel);
        lock.lock();
        if (--block->workersInside == 0) {
            lock.unlock();
            workerLeft_.notify_all();
            lock.lock();
        }
    }
}
