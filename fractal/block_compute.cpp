// Computes the colours of a block of columns of a drawing, into memory of the drawing's own.
#include "block_compute.h"

#include "kernels/kernel_choice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Pixels a worker claims at a time: few enough that both workers end a block at nearly the same time.
constexpr uint32_t kPixelsPerRun = 64;
constexpr auto kWaitBetweenEventPumps = std::chrono::milliseconds(10);
// The place of a block computed ahead: below every block asked for.
constexpr size_t kAheadLevel = std::numeric_limits<size_t>::max();
// A block computed ahead that the frame has not asked for by then (the drawing has ended, or the
// window is busy with something else) takes no more runs: its work may be wasted.
constexpr auto kAheadClaimTime = std::chrono::milliseconds(200);

class WorkerPool;

// One block being computed, by the workers that claim runs of its pixels.
class BlockJob final : public PixelRuns {
public:
    BlockJob(WorkerPool& pool, const PixelJob& pixels, uint32_t pixelCount)
        : pool_(pool), pixels_(pixels), pixelCount_(pixelCount)
    {
        pixels_.runs = this;
    }

    bool Claim(uint32_t& begin, uint32_t& end) override;
    bool Cancelled() override { return cancelled_.load(std::memory_order_relaxed); }

    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool HasUnclaimedPixels() const
    {
        if (cancelled_.load(std::memory_order_relaxed) || next_.load(std::memory_order_relaxed) >= pixelCount_)
            return false;
        return level.load(std::memory_order_relaxed) != kAheadLevel || std::chrono::steady_clock::now() < aheadUntil;
    }
    const PixelJob& Pixels() const { return pixels_; }

    // Place in the pool's stack of blocks, or kAheadLevel.
    std::atomic<size_t> level{0};
    // While computed ahead, the time after which it takes no more runs.
    std::chrono::steady_clock::time_point aheadUntil;
    // Guarded by the pool's mutex.
    int workersInside = 0;
    bool Finished() const { return workersInside == 0 && !HasUnclaimedPixels(); }

private:
    WorkerPool& pool_;
    PixelJob pixels_;
    const uint32_t pixelCount_;
    std::atomic<uint32_t> next_{0};
    std::atomic<bool> cancelled_{false};
};

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

bool SameDrawing(const DrawingSetup& a, const DrawingSetup& b)
{
    const DrawParameters& p = a.params;
    const DrawParameters& r = b.params;
    return a.view == b.view && a.width == b.width && a.height == b.height && a.depth == b.depth &&
           std::memcmp(&p.p, &r.p, sizeof p.p) == 0 && std::memcmp(&p.q, &r.q, sizeof p.q) == 0 &&
           p.adder == r.adder && SameBits(a.columnX, b.columnX) && SameBits(a.rowY, b.rowY);
}

// The block after the one just finished, computed while the frame shows that one and handles
// events. It holds copies of all it needs, since the drawing may end without asking for it.
struct AheadBlock {
    AheadBlock(WorkerPool& pool, const DrawingSetup& drawing, uint32_t first, uint32_t count)
        : setup(drawing), firstColumn(first), columnCount(count), colors(size_t(count) * drawing.height),
          job(pool, PixelJobOf(setup, first, colors.data(), nullptr), uint32_t(colors.size()))
    {
        job.level = kAheadLevel;
        job.aheadUntil = std::chrono::steady_clock::now() + kAheadClaimTime;
    }

    bool Matches(const DrawingSetup& drawing, uint32_t first, uint32_t count) const
    {
        return first == firstColumn && count == columnCount && SameDrawing(setup, drawing);
    }

    const DrawingSetup setup;
    const uint32_t firstColumn;
    const uint32_t columnCount;
    std::vector<uint32_t> colors;
    BlockJob job;
};

// The worker threads and the stack of blocks being computed: a block computed inside the event
// handling of another (a nested drawing) lies above it and gets the workers first; a block
// computed ahead gets them only when no block asked for has pixels left to hand out.
class WorkerPool {
public:
    WorkerPool()
    {
        const unsigned count = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            workers_.emplace_back([this] { Work(); });
    }

    ~WorkerPool()
    {
        std::unique_lock lock(mutex_);
        DropAheadBlock(lock);
        stopping_ = true;
        lock.unlock();
        workAvailable_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

    bool Compute(const DrawingSetup& setup, uint32_t firstColumn, uint32_t columnCount,
                 std::vector<uint32_t>& colors, const WaitForBlock& wait)
    {
        std::unique_lock lock(mutex_);
        std::unique_ptr<AheadBlock> ahead;
        if (ahead_ && ahead_->Matches(setup, firstColumn, columnCount))
            ahead = std::move(ahead_);
        else
            DropAheadBlock(lock);
        std::unique_ptr<BlockJob> ownJob;
        if (!ahead) {
            colors.resize(size_t(columnCount) * setup.height);
            ownJob = std::make_unique<BlockJob>(*this, PixelJobOf(setup, firstColumn, colors.data(), nullptr), uint32_t(colors.size()));
        }
        BlockJob& job = ahead ? ahead->job : *ownJob;
        job.level = jobs_.size();
        jobs_.push_back(&job);
        jobCount_.store(jobs_.size(), std::memory_order_relaxed);
        workAvailable_.notify_all();
        const bool finished = WaitUntilFinished(lock, job, wait);
        jobs_.pop_back();
        jobCount_.store(jobs_.size(), std::memory_order_relaxed);
        if (!finished)
            return false;
        if (ahead)
            colors.swap(ahead->colors);
        const uint32_t nextColumn = firstColumn + columnCount;
        if (jobs_.empty() && !held_ && nextColumn < setup.width)
            ahead_ = std::make_unique<AheadBlock>(*this, setup, nextColumn,
                                                  std::min(columnCount, setup.width - nextColumn));
        workAvailable_.notify_all(); // an interrupted block, or the one ahead
        return true;
    }

    // True when a block that comes first still has pixels to hand out: the job's workers go there.
    bool ShouldYield(const BlockJob& job)
    {
        const size_t level = job.level.load(std::memory_order_relaxed);
        const size_t stacked = jobCount_.load(std::memory_order_relaxed);
        if (level != kAheadLevel && stacked <= level + 1)
            return false;
        if (stacked == 0)
            return false;
        std::lock_guard lock(mutex_);
        const size_t firstAbove = level == kAheadLevel ? 0 : level + 1;
        for (size_t above = firstAbove; above < jobs_.size(); ++above)
            if (jobs_[above]->HasUnclaimedPixels())
                return true;
        return false;
    }

    void Hold(bool held)
    {
        std::unique_lock lock(mutex_);
        held_ = held;
        if (held)
            DropAheadBlock(lock);
        lock.unlock();
        workAvailable_.notify_all();
    }

private:
    // Waits for the job, letting the caller handle its events every few milliseconds; false when
    // the caller asked to drop the block (it is then cancelled and no worker is left inside it).
    bool WaitUntilFinished(std::unique_lock<std::mutex>& lock, BlockJob& job, const WaitForBlock& wait)
    {
        while (!job.Finished()) {
            if (jobChanged_.wait_for(lock, kWaitBetweenEventPumps, [&] { return job.Finished(); }))
                break;
            lock.unlock();
            const bool drop = wait && wait();
            lock.lock();
            if (drop) {
                job.Cancel();
                jobChanged_.wait(lock, [&] { return job.workersInside == 0; });
                return false;
            }
        }
        return true;
    }

    void DropAheadBlock(std::unique_lock<std::mutex>& lock)
    {
        if (!ahead_)
            return;
        ahead_->job.Cancel();
        jobChanged_.wait(lock, [&] { return ahead_->job.workersInside == 0; });
        ahead_.reset();
    }

    BlockJob* JobWithWork() const
    {
        for (auto job = jobs_.rbegin(); job != jobs_.rend(); ++job)
            if ((*job)->HasUnclaimedPixels())
                return *job;
        if (ahead_ && ahead_->job.HasUnclaimedPixels())
            return &ahead_->job;
        return nullptr;
    }

    void Work()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            // Asked once: whether a block computed ahead still takes runs depends on the time.
            BlockJob* found = nullptr;
            workAvailable_.wait(lock, [&] { return stopping_ || (!held_ && (found = JobWithWork()) != nullptr); });
            if (stopping_)
                return;
            BlockJob& job = *found;
            ++job.workersInside;
            lock.unlock();
            PixelJob pixels = job.Pixels();
            ComputePixels(ActiveKernel(), pixels);
            lock.lock();
            --job.workersInside;
            jobChanged_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable jobChanged_;
    std::vector<BlockJob*> jobs_;
    std::atomic<size_t> jobCount_{0};
    std::unique_ptr<AheadBlock> ahead_;
    bool held_ = false;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

WorkerPool& Pool()
{
    static WorkerPool pool;
    return pool;
}

bool BlockJob::Claim(uint32_t& begin, uint32_t& end)
{
    if (pool_.ShouldYield(*this))
        return false;
    if (!HasUnclaimedPixels())
        return false;
    const uint32_t first = next_.fetch_add(kPixelsPerRun, std::memory_order_relaxed);
    if (first >= pixelCount_ || Cancelled())
        return false;
    begin = first;
    end = std::min(first + kPixelsPerRun, pixelCount_);
    return true;
}

} // namespace

bool ComputeBlock(const DrawingSetup& setup, uint32_t firstColumn, uint32_t columnCount,
                  std::vector<uint32_t>& colors, const WaitForBlock& wait)
{
    if (columnCount == 0 || setup.height == 0) {
        colors.clear();
        return true;
    }
    return Pool().Compute(setup, firstColumn, columnCount, colors, wait);
}

void HoldBlockWorkers(bool held)
{
    Pool().Hold(held);
}
