// Computes the colours of a block of columns of a drawing, into memory of the drawing's own.
#include "block_compute.h"

#include "block_runs.h"
#include "kernels/kernel_choice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <immintrin.h>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kWaitBetweenEventPumps = std::chrono::milliseconds(10);
// A thread without work, or waiting for the last pixels of its block, looks again for this long
// before it sleeps: waking a sleeping thread takes longer than most blocks' last runs.
constexpr auto kSpinTime = std::chrono::microseconds(200);
// The place of a block computed ahead: below every block asked for.
constexpr size_t kAheadLevel = std::numeric_limits<size_t>::max();
// While the block asked for has been in progress this long, workers without work start computing
// up to kAheadBlocks blocks after it; quicker blocks get only the one after them.
constexpr auto kSlowBlockTime = std::chrono::milliseconds(2);
constexpr size_t kAheadBlocks = 8;
// A block computed ahead that the frame has not asked for by then (the drawing has ended, or the
// window is busy with something else) takes no more runs: its work may be wasted.
constexpr auto kAheadClaimTime = std::chrono::milliseconds(200);

class WorkerPool;

// Which part of each block this thread claims from first: a worker's own, or the calling thread's,
// which comes after the workers'.
thread_local unsigned tWorkerIndex = 0;

// How many pixels this thread claims next.
thread_local RunLength tRunLength;

// One block being computed, by the threads that claim runs of its pixels.
class BlockJob final : public PixelRuns {
public:
    BlockJob(WorkerPool& pool, const DrawingSetup& setup, uint32_t firstColumn, uint32_t columnCount, uint32_t* colors);

    bool Claim(uint32_t& begin, uint32_t& end) override;
    bool Cancelled() override { return cancelled_.load(std::memory_order_relaxed); }
    bool PauseDue() override { return false; }

    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool HasUnclaimedPixels() const
    {
        if (cancelled_.load(std::memory_order_relaxed) || parts_.AllClaimed())
            return false;
        return TakesRuns(Clock::now());
    }
    // A block computed ahead takes runs only until aheadUntil; any other block always does.
    bool TakesRuns(Clock::time_point now) const
    {
        return level.load(std::memory_order_relaxed) != kAheadLevel || now < aheadUntil;
    }
    const PixelJob& Pixels() const { return pixels_; }
    const DrawingSetup& Setup() const { return setup_; }
    uint32_t FirstColumn() const { return firstColumn_; }
    uint32_t ColumnCount() const { return columnCount_; }

    // Place in the pool's stack of blocks, or kAheadLevel.
    std::atomic<size_t> level{0};
    // While computed ahead, the time after which it takes no more runs.
    Clock::time_point aheadUntil;
    // When it was last asked for.
    Clock::time_point stackedAt;
    // In progress, as the block asked for, for kSlowBlockTime: threads without work go ahead of it.
    bool Slow() const { return Clock::now() - stackedAt >= kSlowBlockTime; }
    // Threads computing its pixels; changed with the pool's mutex held, read without it too.
    std::atomic<int> workersInside{0};
    // Every pixel handed out is done. Read in this order, it can be asked without the pool's mutex:
    // a pixel is only claimed from inside.
    bool Finished() const { return !HasUnclaimedPixels() && workersInside.load() == 0; }

private:
    WorkerPool& pool_;
    const DrawingSetup& setup_;
    const uint32_t firstColumn_;
    const uint32_t columnCount_;
    PixelJob pixels_;
    BlockParts parts_;
    std::atomic<bool> cancelled_{false};
};

// The calling thread's share of a block: it claims runs like a worker and computes them while it
// waits for a block, pausing when an event pump is due or the block it waits for is finished, and
// going on later, when it waits again.
class CallerShare final : public PixelRuns {
public:
    explicit CallerShare(BlockJob& job) : job_(job), pixels_(job.Pixels()) { pixels_.runs = this; }

    BlockJob& Job() const { return job_; }
    bool Holding() const { return computation_ != nullptr; }
    void Drop() { computation_.reset(); }

    // Computes until every pixel it claimed is done, or until the pump due then, or until the
    // block waited for (this one or another) is finished.
    PixelComputation::Outcome Compute(Clock::time_point pumpDue, const BlockJob& waitedFor)
    {
        pumpDue_ = pumpDue;
        waitedFor_ = &waitedFor;
        if (!computation_)
            computation_ = StartPixels(ActiveKernel(), pixels_);
        const PixelComputation::Outcome outcome = computation_->Run();
        if (outcome != PixelComputation::Outcome::Paused)
            computation_.reset();
        return outcome;
    }

    bool Claim(uint32_t& begin, uint32_t& end) override { return !TimeToStop() && job_.Claim(begin, end); }
    bool Cancelled() override { return job_.Cancelled(); }
    // Kernels look often: the clock is read at every 16th look.
    bool PauseDue() override { return ++looks_ % 16 == 0 && TimeToStop(); }

private:
    bool TimeToStop() const { return Clock::now() >= pumpDue_ || (waitedFor_ != &job_ && waitedFor_->Finished()); }

    BlockJob& job_;
    PixelJob pixels_;
    std::unique_ptr<PixelComputation> computation_;
    Clock::time_point pumpDue_;
    const BlockJob* waitedFor_ = nullptr;
    unsigned looks_ = 0;
};

// Looks at `ready` without sleeping until it holds or kSpinTime has passed; on a single processor
// only once, since the thread it waits for could not run meanwhile.
template <class Ready>
void SpinUntil(const Ready& ready)
{
    static const bool kSpins = std::thread::hardware_concurrency() > 1;
    if (!kSpins)
        return;
    const auto until = Clock::now() + kSpinTime;
    // The clock is read at every 64th look only.
    for (unsigned looks = 1; !ready(); ++looks) {
        _mm_pause();
        if (looks % 64 == 0 && Clock::now() >= until)
            return;
    }
}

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

// A block after the ones asked for, computed while the frame shows those and handles events. It
// holds all it needs, since the drawing may end without asking for it: the drawing's setup is a copy
// that the blocks ahead of one drawing share.
struct AheadBlock {
    AheadBlock(WorkerPool& pool, std::shared_ptr<const DrawingSetup> drawing, uint32_t first, uint32_t count,
               std::vector<uint32_t> buffer)
        : setup(std::move(drawing)), colors(Sized(std::move(buffer), count * setup->height)),
          job(pool, *setup, first, count, colors.data())
    {
        job.level = kAheadLevel;
        job.aheadUntil = Clock::now() + kAheadClaimTime;
    }

    bool Matches(const DrawingSetup& drawing, uint32_t first, uint32_t count) const
    {
        return first == job.FirstColumn() && count == job.ColumnCount() && SameDrawing(*setup, drawing);
    }

    static std::vector<uint32_t> Sized(std::vector<uint32_t> buffer, size_t size)
    {
        buffer.resize(size);
        return buffer;
    }

    const std::shared_ptr<const DrawingSetup> setup;
    std::vector<uint32_t> colors;
    BlockJob job;
};

// The worker threads and the stack of blocks being computed: a block computed inside the event
// handling of another (a nested drawing) lies above it and gets the workers first; the blocks
// computed ahead get them, in column order, only when no block asked for has pixels left to hand
// out. Quick blocks get a single block ahead: the calling thread computes its blocks too, and the
// pixels it computed itself are the quickest for it to show.
class WorkerPool {
public:
    WorkerPool()
    {
        for (unsigned i = 0; i < workerCount_; ++i)
            workers_.emplace_back([this, i] {
                tWorkerIndex = i;
                Work();
            });
    }

    ~WorkerPool()
    {
        std::unique_lock lock(mutex_);
        DropAheadBlocks(lock);
        stopping_ = true;
        lock.unlock();
        WakeWorkers();
        for (std::thread& worker : workers_)
            worker.join();
    }

    bool Compute(const DrawingSetup& setup, uint32_t firstColumn, uint32_t columnCount,
                 std::vector<uint32_t>& colors, const WaitForBlock& wait)
    {
        tWorkerIndex = CallerIndex();
        std::unique_lock lock(mutex_);
        std::unique_ptr<AheadBlock> ahead;
        if (!ahead_.empty() && ahead_.front()->Matches(setup, firstColumn, columnCount)) {
            ahead = std::move(ahead_.front());
            ahead_.pop_front();
        } else {
            DropAheadBlocks(lock);
        }
        std::unique_ptr<BlockJob> ownJob;
        if (!ahead) {
            colors.resize(size_t(columnCount) * setup.height);
            ownJob = std::make_unique<BlockJob>(*this, setup, firstColumn, columnCount, colors.data());
        }
        BlockJob& job = ahead ? ahead->job : *ownJob;
        job.level = jobs_.size();
        job.stackedAt = Clock::now();
        jobs_.push_back(&job);
        jobCount_.store(jobs_.size(), std::memory_order_relaxed);
        stackMayHaveWork_.store(true, std::memory_order_relaxed);
        WakeWorkers();
        const bool finished = WaitUntilFinished(lock, job, wait);
        jobs_.pop_back();
        jobCount_.store(jobs_.size(), std::memory_order_relaxed);
        if (!finished) {
            // The drawing ends here: the blocks computed after it are dropped too, so that the
            // workers, left without work, give the processors back to this thread at once.
            DropAheadBlocks(lock);
            jobChanged_.wait(lock, [&] { return job.workersInside == 0; });
            return false;
        }
        if (ahead) {
            colors.swap(ahead->colors);
            spareColors_.push_back(std::move(ahead->colors)); // the caller's earlier block, shown by now
        }
        if (ahead_.empty() && jobs_.empty())
            StartAheadBlock(job);
        lock.unlock();
        WakeWorkers(); // an interrupted block, or the block ahead
        return true;
    }

    // True when a block that comes first still has pixels to hand out: the job's workers go there.
    bool ShouldYield(const BlockJob& job)
    {
        const size_t level = job.level.load(std::memory_order_relaxed);
        const size_t stacked = jobCount_.load(std::memory_order_relaxed);
        if (level != kAheadLevel && stacked <= level + 1)
            return false;
        if (stacked == 0 || (level == kAheadLevel && !stackMayHaveWork_.load(std::memory_order_relaxed)))
            return false;
        std::lock_guard lock(mutex_);
        const size_t firstAbove = level == kAheadLevel ? 0 : level + 1;
        for (size_t above = firstAbove; above < jobs_.size(); ++above)
            if (jobs_[above]->HasUnclaimedPixels())
                return true;
        if (level == kAheadLevel)
            stackMayHaveWork_.store(false, std::memory_order_relaxed);
        return false;
    }

    unsigned WorkerCount() const { return workerCount_; }
    // The calling thread's part of a block comes after the workers'.
    unsigned CallerIndex() const { return workerCount_; }

    void DropAhead()
    {
        std::unique_lock lock(mutex_);
        DropAheadBlocks(lock);
    }

    void Hold(bool held)
    {
        std::unique_lock lock(mutex_);
        held_ = held;
        if (held)
            DropAheadBlocks(lock);
        lock.unlock();
        WakeWorkers();
    }

private:
    void WakeWorkers()
    {
        workVersion_.fetch_add(1);
        workAvailable_.notify_all();
    }

    // Computes the job with the workers and waits for them, letting the caller handle its events
    // every few milliseconds; false when the caller asked to drop the block (it is then cancelled,
    // but workers may still be inside). While it waits for the last pixels of a slow block, the
    // caller computes blocks ahead.
    bool WaitUntilFinished(std::unique_lock<std::mutex>& lock, BlockJob& job, const WaitForBlock& wait)
    {
        auto lastPump = Clock::now();
        while (!job.Finished()) {
            if (CallerShare* share = held_ ? nullptr : ShareWithWork(job)) {
                BlockJob& shared = share->Job();
                if (!share->Holding())
                    ++shared.workersInside;
                lock.unlock();
                const PixelComputation::Outcome outcome = share->Compute(lastPump + kWaitBetweenEventPumps, job);
                lock.lock();
                if (outcome != PixelComputation::Outcome::Paused) {
                    --shared.workersInside;
                    EndShare(shared);
                }
            } else {
                lock.unlock();
                SpinUntil([&] { return job.Finished(); });
                lock.lock();
                jobChanged_.wait_until(lock, lastPump + kWaitBetweenEventPumps, [&] { return job.Finished(); });
            }
            if (job.Finished() || Clock::now() < lastPump + kWaitBetweenEventPumps)
                continue;
            lock.unlock();
            const bool drop = wait && wait();
            lock.lock();
            lastPump = Clock::now();
            if (drop) {
                EndShare(job);
                job.Cancel();
                return false;
            }
        }
        return true;
    }

    // The caller's share of the job, with work to do; else, once the job is slow, that of a block
    // ahead, started if need be. Called with the mutex held.
    CallerShare* ShareWithWork(BlockJob& job)
    {
        if (CallerHasWork(job))
            return &ShareFor(job);
        if (!job.Slow())
            return nullptr;
        for (const auto& ahead : ahead_)
            if (CallerHasWork(ahead->job))
                return &ShareFor(ahead->job);
        BlockJob* started = ExtendAhead();
        return started ? &ShareFor(*started) : nullptr;
    }

    // The caller's share of the job holds paused pixels, or the job has pixels to hand out.
    bool CallerHasWork(const BlockJob& job) const
    {
        const CallerShare* share = ShareOf(job);
        return (share != nullptr && share->Holding()) || job.HasUnclaimedPixels();
    }

    CallerShare* ShareOf(const BlockJob& job) const
    {
        for (const auto& share : callerShares_)
            if (&share->Job() == &job)
                return share.get();
        return nullptr;
    }

    // The caller's share of the job, started when it has none. The caller counts as a worker inside
    // the job while its share computes or holds paused pixels.
    CallerShare& ShareFor(BlockJob& job)
    {
        if (CallerShare* share = ShareOf(job))
            return *share;
        return *callerShares_.emplace_back(std::make_unique<CallerShare>(job));
    }

    // Ends the caller's share of the job, dropping any pixels it holds.
    void EndShare(BlockJob& job)
    {
        for (auto share = callerShares_.begin(); share != callerShares_.end(); ++share)
            if (&(*share)->Job() == &job) {
                if ((*share)->Holding()) {
                    (*share)->Drop();
                    --job.workersInside;
                }
                callerShares_.erase(share);
                return;
            }
    }

    // Starts computing the block of the outermost drawing after the given one, if there is one.
    // Called with the mutex held.
    bool StartAheadBlock(const BlockJob& after)
    {
        const DrawingSetup& setup = after.Setup();
        const uint32_t nextColumn = after.FirstColumn() + after.ColumnCount();
        if (held_ || nextColumn >= setup.width)
            return false;
        std::vector<uint32_t> buffer;
        if (!spareColors_.empty()) {
            buffer = std::move(spareColors_.back());
            spareColors_.pop_back();
        }
        // A block taken over from the blocks ahead has the shared copy of its setup already.
        if (!aheadSetup_ || &setup != aheadSetup_.get())
            aheadSetup_ = std::make_shared<const DrawingSetup>(setup);
        const uint32_t nextCount = std::min(after.ColumnCount(), setup.width - nextColumn);
        ahead_.push_back(std::make_unique<AheadBlock>(*this, aheadSetup_, nextColumn, nextCount, std::move(buffer)));
        return true;
    }

    // Starts one more block ahead of the outermost drawing while its block is slow: in progress for
    // kSlowBlockTime, no drawing nested in it, fewer than kAheadBlocks waiting. Called with the mutex
    // held, by a thread without work.
    BlockJob* ExtendAhead()
    {
        if (jobs_.size() != 1 || ahead_.size() >= kAheadBlocks || !jobs_.front()->Slow())
            return nullptr;
        const BlockJob& last = ahead_.empty() ? *jobs_.front() : ahead_.back()->job;
        return StartAheadBlock(last) ? &ahead_.back()->job : nullptr;
    }

    // Cancels the blocks computed ahead and waits until no worker is left in them. They are taken out
    // of the queue first: while this waits, a worker without work may start new blocks ahead, and it
    // must neither start them after a dropped block nor add them to the blocks being dropped.
    void DropAheadBlocks(std::unique_lock<std::mutex>& lock)
    {
        std::deque<std::unique_ptr<AheadBlock>> dropped;
        dropped.swap(ahead_);
        for (const auto& ahead : dropped) {
            ahead->job.Cancel();
            EndShare(ahead->job);
        }
        for (const auto& ahead : dropped)
            jobChanged_.wait(lock, [&] { return ahead->job.workersInside == 0; });
    }

    BlockJob* JobWithWork() const
    {
        for (auto job = jobs_.rbegin(); job != jobs_.rend(); ++job)
            if ((*job)->HasUnclaimedPixels())
                return *job;
        for (const auto& ahead : ahead_)
            if (ahead->job.HasUnclaimedPixels())
                return &ahead->job;
        return nullptr;
    }

    void Work()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            // Asked once: whether a block computed ahead still takes runs depends on the time.
            BlockJob* found = nullptr;
            const auto workFound = [&] {
                return stopping_ || (!held_ && ((found = JobWithWork()) != nullptr || (found = ExtendAhead()) != nullptr));
            };
            if (!workFound()) {
                const uint64_t seen = workVersion_.load();
                lock.unlock();
                SpinUntil([&] { return workVersion_.load() != seen; });
                lock.lock();
                // While a block is in progress, it may become slow enough for blocks ahead.
                while (!workFound()) {
                    if (jobs_.empty())
                        workAvailable_.wait(lock);
                    else
                        workAvailable_.wait_for(lock, kSlowBlockTime);
                }
            }
            if (stopping_)
                return;
            BlockJob& job = *found;
            ++job.workersInside;
            lock.unlock();
            PixelJob pixels = job.Pixels();
            ComputePixels(ActiveKernel(), pixels);
            lock.lock();
            if (--job.workersInside == 0) {
                // Woken outside the mutex, the waiting thread need not wait for it again.
                lock.unlock();
                jobChanged_.notify_all();
                lock.lock();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable workAvailable_;
    // Counts the wake-ups of workAvailable_, for workers that look for work without sleeping.
    std::atomic<uint64_t> workVersion_{0};
    std::condition_variable jobChanged_;
    std::vector<BlockJob*> jobs_;
    std::atomic<size_t> jobCount_{0};
    // False once a block computed ahead has found no block in the stack with pixels to hand out;
    // until the next block is stacked, its workers need not look again.
    std::atomic<bool> stackMayHaveWork_{false};
    std::deque<std::unique_ptr<AheadBlock>> ahead_;
    // The copy of the setup of the drawing last computed ahead.
    std::shared_ptr<const DrawingSetup> aheadSetup_;
    // Memory for the colours of blocks computed ahead: each drawing's blocks take turns.
    std::vector<std::vector<uint32_t>> spareColors_;
    // The calling thread's shares of the blocks being computed. Only the calling thread uses them.
    std::vector<std::unique_ptr<CallerShare>> callerShares_;
    bool held_ = false;
    bool stopping_ = false;
    // The calling thread computes too: one worker fewer than processors.
    const unsigned workerCount_ = std::max(2u, std::thread::hardware_concurrency()) - 1;
    std::vector<std::thread> workers_;
};

WorkerPool& Pool()
{
    static WorkerPool pool;
    return pool;
}

BlockJob::BlockJob(WorkerPool& pool, const DrawingSetup& setup, uint32_t firstColumn, uint32_t columnCount,
                   uint32_t* colors)
    : pool_(pool), setup_(setup), firstColumn_(firstColumn), columnCount_(columnCount),
      pixels_(PixelJobOf(setup, firstColumn, colors, this)), parts_(columnCount * setup.height, pool.WorkerCount() + 1)
{
}

bool BlockJob::Claim(uint32_t& begin, uint32_t& end)
{
    if (Cancelled() || pool_.ShouldYield(*this))
        return false;
    const auto now = Clock::now();
    if (!TakesRuns(now))
        return false;
    tRunLength.Adapt(now);
    return parts_.Claim(tWorkerIndex, tRunLength.Pixels(), begin, end);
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

void DropBlocksComputedAhead()
{
    Pool().DropAhead();
}

void HoldBlockWorkers(bool held)
{
    Pool().Hold(held);
}
