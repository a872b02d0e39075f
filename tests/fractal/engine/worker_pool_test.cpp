// Tests of the workers' queue: which block they compute first, when a worker leaves its block
// for a better-ranked one, and that a removed block hands out no more runs.
#include "fractal/engine/worker_pool.h"
#include "tests/fractal/engine/gated_kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A block of the given pixels and rank, named by its first column; its colours go to `colors`.
PoolBlock BlockOf(uint32_t name, uint32_t pixels, int rank, std::vector<uint32_t>& colors, const CancelToken& cancel)
{
    colors.assign(pixels, 0);
    PixelJob job;
    job.firstColumn = name;
    job.height = 1;
    job.colors = colors.data();
    return PoolBlock{job, &cancel, pixels, rank};
}

void WaitUntilComplete(WorkerPool& pool, const PoolBlock& block)
{
    while (!pool.WaitUntilComplete(block, WorkerPool::Clock::now() + std::chrono::milliseconds(100))) {
    }
}

// Blocks queued while the one worker is busy: the best-ranked goes first, and blocks of one rank go in
// the order they were added.
TEST(WorkerPool, ComputesTheBestRankedBlockFirstAndEqualRanksInTheOrderAdded)
{
    GatedKernel kernel;
    WorkerPool pool(1, kernel.Compute());
    const CancelToken cancel{false};
    struct Queued {
        uint32_t name;
        int rank;
    };
    const std::vector<Queued> queued = {{1, 0}, {2, 2}, {3, 1}, {4, 2}, {5, 0}, {6, 1}};
    std::vector<std::vector<uint32_t>> colors(queued.size() + 1);
    std::vector<PoolBlock> blocks;
    blocks.reserve(queued.size() + 1);
    // The worker waits inside the first block while the others are queued.
    blocks.push_back(BlockOf(0, 100, 9, colors[0], cancel));
    pool.Add(blocks[0]);
    kernel.WaitForWaiting(1);
    for (size_t i = 0; i < queued.size(); ++i) {
        blocks.push_back(BlockOf(queued[i].name, 100, queued[i].rank, colors[i + 1], cancel));
        pool.Add(blocks.back());
    }
    kernel.Allow(int(blocks.size()));
    for (PoolBlock& block : blocks)
        WaitUntilComplete(pool, block);
    EXPECT_EQ(kernel.Computed(), (std::vector<uint32_t>{0, 2, 4, 3, 6, 1, 5}));
    for (PoolBlock& block : blocks)
        pool.Remove(block);
}

// The kernel asks for its next run while the pixels of its last are still in its lanes. Once a
// better-ranked block has pixels to hand out it gets none: it ends the pixels it holds and returns,
// and the worker computes the better block before it comes back for the rest.
TEST(WorkerPool, AWorkerLeavesItsBlockForABetterRankedOneOnceItsPixelsHaveEnded)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool firstRunTaken = false;
    bool betterQueued = false;
    std::vector<std::pair<uint32_t, bool>> answers; // block, and whether it handed out a run
    const auto compute = [&](const PixelJob& job, PixelRuns& runs, const CancelToken&) {
        uint32_t begin = 0, end = 0;
        bool given = true;
        while (given) {
            given = runs.Next(begin, end);
            std::unique_lock lock(mutex);
            answers.emplace_back(job.firstColumn, given);
            if (job.firstColumn == 1 && !firstRunTaken) {
                firstRunTaken = true;
                changed.notify_all();
                changed.wait(lock, [&] { return betterQueued; });
            }
        }
    };
    WorkerPool pool(1, compute);
    const CancelToken cancel{false};
    std::vector<uint32_t> lowColors, highColors;
    PoolBlock low = BlockOf(1, 5000, 0, lowColors, cancel);
    PoolBlock high = BlockOf(2, 64, 1, highColors, cancel); // one run
    pool.Add(low);
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return firstRunTaken; });
    }
    pool.Add(high);
    {
        std::lock_guard lock(mutex);
        betterQueued = true;
    }
    changed.notify_all();
    WaitUntilComplete(pool, low);
    WaitUntilComplete(pool, high);
    pool.Remove(low);
    pool.Remove(high);
    ASSERT_GE(answers.size(), 5u);
    // The first run of the low block, then no more there; the high block's one run, and its end.
    const std::vector<std::pair<uint32_t, bool>> start = {{1, true}, {1, false}, {2, true}, {2, false}, {1, true}};
    EXPECT_EQ(std::vector(answers.begin(), answers.begin() + 5), start);
}

// Removing a block that a worker is inside hands out none of its pixels from then on: the worker
// leaves at its next request, and Remove returns at once instead of after the whole block.
TEST(WorkerPool, HandsOutNoRunOfARemovedBlock)
{
    std::mutex mutex;
    std::condition_variable changed;
    uint32_t pixelsHandedOut = 0;
    const auto compute = [&](const PixelJob&, PixelRuns& runs, const CancelToken&) {
        uint32_t begin = 0, end = 0;
        while (runs.Next(begin, end)) {
            {
                std::lock_guard lock(mutex);
                pixelsHandedOut += end - begin;
            }
            changed.notify_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    WorkerPool pool(1, compute);
    const CancelToken cancel{false};
    std::vector<uint32_t> colors;
    // About a thousand runs: a second or more, a millisecond a run.
    PoolBlock block = BlockOf(1, 1'000'000, 0, colors, cancel);
    pool.Add(block);
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return pixelsHandedOut > 0; });
    }
    pool.Remove(block);
    std::lock_guard lock(mutex);
    EXPECT_LT(pixelsHandedOut, block.pixelCount / 2);
}

} // namespace
