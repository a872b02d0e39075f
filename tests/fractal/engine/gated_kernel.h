// A stand-in for the kernels in a test's own worker pool: it computes a block only when the test lets
// it, and records, in order, the blocks (by their first column) in which it was handed runs. A worker
// that has waited 10 seconds gives up waiting, so that a fault ends a test instead of hanging it.
#pragma once

#include "fractal/engine/worker_pool.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class GatedKernel {
public:
    // What the pool's workers run. Each waits, inside the block it entered, until a block may be
    // computed or the block's work is cancelled; then it takes runs until none is handed out, writes
    // the block's first column as every colour, and counts the block as computed if it got a run.
    WorkerPool::BlockWork Compute()
    {
        return [this](const PixelJob& job, PixelRuns& runs, const CancelToken& cancel) {
            std::unique_lock lock(mutex_);
            ++waiting_;
            changed_.notify_all();
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (allowed_ == 0 && !cancel.load()) {
                if (std::chrono::steady_clock::now() > giveUp) {
                    gaveUp_ = true;
                    break;
                }
                changed_.wait_for(lock, std::chrono::milliseconds(1));
            }
            --waiting_;
            lock.unlock();
            bool given = false;
            uint32_t begin = 0, end = 0;
            while (runs.Next(begin, end)) {
                given = true;
                for (uint32_t pixel = begin; pixel < end; ++pixel)
                    job.colors[pixel] = job.firstColumn;
            }
            lock.lock();
            if (given) {
                allowed_ -= allowed_ > 0;
                computed_.push_back(job.firstColumn);
                changed_.notify_all();
            }
        };
    }

    // Lets that many more blocks be computed.
    void Allow(int blocks)
    {
        std::lock_guard lock(mutex_);
        allowed_ += blocks;
        changed_.notify_all();
    }

    // Waits until `workers` workers wait inside a block for leave to compute it.
    void WaitForWaiting(int workers)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ == workers; });
    }

    // Whether a worker gave up waiting: the test let no block be computed, and no cancel came.
    bool GaveUp()
    {
        std::lock_guard lock(mutex_);
        return gaveUp_;
    }

    std::vector<uint32_t> Computed()
    {
        std::lock_guard lock(mutex_);
        return computed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int allowed_ = 0;
    int waiting_ = 0;
    bool gaveUp_ = false;
    std::vector<uint32_t> computed_;
};
