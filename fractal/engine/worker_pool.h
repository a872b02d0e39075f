// A pool of worker threads and their queue of blocks by rank.
#pragma once

#include "fractal/kernels/pixel_job.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A block of columns to compute, its pixels handed out to the workers in runs.
struct PoolBlock {
    PixelJob job;
    const CancelToken* cancel = nullptr;
    uint32_t pixelCount = 0;
    // The rest is read and written with the pool's mutex held.
    int rank = 0; // the queue's block of highest rank hands out its runs first
    uint32_t nextPixel = 0;
    int workersInside = 0;

    bool HasPixelsToHandOut() const { return nextPixel < pixelCount; }
    bool Complete() const { return !HasPixelsToHandOut() && workersInside == 0; }
};

class WorkerPool {
public:
    using Clock = std::chrono::steady_clock;
    // What a worker does inside a block: computes the runs that `runs` hands out.
    using BlockWork = std::function<void(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel)>;

    WorkerPool(unsigned workerCount, BlockWork work);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned WorkerCount() const { return workerCount_; }

    // Puts the block in the queue: the workers compute it, in its turn, until it is complete.
    void Add(PoolBlock& block);
    void SetRank(PoolBlock& block, int rank);
    // Waits until the block is complete or the time has come; true when it is complete.
    bool WaitUntilComplete(const PoolBlock& block, Clock::time_point until);
    // Hands out no more of the block's pixels, waits until no worker is inside it and takes it out of
    // the queue: then the block is the caller's alone again.
    void Remove(PoolBlock& block);

private:
    class BlockRuns;

    void Work();
    PoolBlock* BlockWithWork() const;
    bool ClaimRun(PoolBlock& block, uint32_t& begin, uint32_t& end);

    std::mutex mutex_;
    std::condition_variable workAdded_;
    std::condition_variable workerLeft_;
    std::vector<PoolBlock*> queue_;
    bool stopping_ = false;
    const unsigned workerCount_;
    const BlockWork work_;
    std::vector<std::thread> workers_;
};
