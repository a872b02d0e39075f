// Tests of handing out a block's pixels to the workers in runs.
#include "fractal/block_runs.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Claims every run for the workers in turn, each with its own run length; counts how often each
// pixel was handed out.
std::vector<int> ClaimAll(BlockParts& parts, uint32_t pixelCount, const std::vector<uint32_t>& runLengths)
{
    std::vector<int> handedOut(pixelCount, 0);
    // Ends only after a whole round in which no worker got a run, so a single failed claim does
    // not cut the others short.
    for (bool claimed = true; claimed;) {
        claimed = false;
        for (unsigned worker = 0; worker < runLengths.size(); ++worker) {
            uint32_t begin = 0, end = 0;
            if (!parts.Claim(worker, runLengths[worker], begin, end))
                continue;
            claimed = true;
            EXPECT_LT(begin, end);
            EXPECT_LE(end - begin, runLengths[worker]);
            // The second condition keeps a run that goes past the block from writing outside the
            // vector; the check after the loop then reports that run.
            for (uint32_t pixel = begin; pixel < end && pixel < pixelCount; ++pixel)
                ++handedOut[pixel];
            EXPECT_LE(end, pixelCount);
        }
    }
    return handedOut;
}

TEST(BlockParts, HandsOutEveryPixelOnce)
{
    // Each inner list is one case: its size is the number of workers, its entries their run
    // lengths. With 1 or 2 pixels and four workers there are fewer pixels than workers, so some
    // workers have nothing of their own to start on.
    const std::vector<std::vector<uint32_t>> workerRuns = {{64}, {64, 1024}, {3, 5, 7}, {1024, 1024, 64, 64}};
    for (const uint32_t pixelCount : {1u, 2u, 5u, 100u, 1000u, 31560u})
        for (const std::vector<uint32_t>& runLengths : workerRuns) {
            BlockParts parts(pixelCount, unsigned(runLengths.size()));
            const std::vector<int> handedOut = ClaimAll(parts, pixelCount, runLengths);
            for (uint32_t pixel = 0; pixel < pixelCount; ++pixel)
                ASSERT_EQ(handedOut[pixel], 1) << pixelCount << " pixels, " << runLengths.size() << " workers, pixel " << pixel;
            EXPECT_TRUE(parts.AllClaimed());
            uint32_t begin = 0, end = 0;
            EXPECT_FALSE(parts.Claim(0, 64, begin, end));
        }
}

TEST(BlockParts, EachWorkerStartsInItsOwnPartAndThenHelpsTheOthers)
{
    // Two workers split 100 pixels at 50. Worker 1 takes 50 to 60, then asks for 64 but gets only
    // the 40 left up to 100, and its third claim has to start at 0.
    BlockParts parts(100, 2);
    uint32_t begin = 0, end = 0;
    ASSERT_TRUE(parts.Claim(1, 10, begin, end));
    EXPECT_EQ(begin, 50u);
    EXPECT_EQ(end, 60u);
    ASSERT_TRUE(parts.Claim(1, 64, begin, end));
    EXPECT_EQ(end, 100u); // the rest of its own part, no further
    ASSERT_TRUE(parts.Claim(1, 10, begin, end));
    EXPECT_EQ(begin, 0u); // then the first worker's part
    // At most 10 of the first worker's 50 pixels are taken by now.
    EXPECT_FALSE(parts.AllClaimed());
}

TEST(BlockParts, WorkersClaimingAtOnceGetEachPixelOnce)
{
    constexpr uint32_t kPixels = 200000;
    constexpr unsigned kWorkers = 4;
    BlockParts parts(kPixels, kWorkers);
    std::vector<std::vector<uint32_t>> runsOf(kWorkers);
    std::vector<std::thread> workers;
    // The worker number is captured by value because the loop changes it while the threads run.
    // Each thread appends only to its own vector, and the outer vector is never resized, so the
    // lists need no lock.
    for (unsigned worker = 0; worker < kWorkers; ++worker)
        workers.emplace_back([&, worker] {
            uint32_t begin = 0, end = 0;
            // The run lengths are 64, 71, 78 and 85, so the workers' runs differ in size when they
            // meet in the same part.
            while (parts.Claim(worker, 64 + 7 * worker, begin, end)) {
                runsOf[worker].push_back(begin);
                runsOf[worker].push_back(end);
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    // Counted only after the joins, when no thread writes to the lists any more. Each list holds
    // begin and end in pairs, hence the step of two.
    std::vector<int> handedOut(kPixels, 0);
    for (const std::vector<uint32_t>& runs : runsOf)
        for (size_t i = 0; i < runs.size(); i += 2)
            for (uint32_t pixel = runs[i]; pixel < runs[i + 1]; ++pixel)
                ++handedOut[pixel];
    for (uint32_t pixel = 0; pixel < kPixels; ++pixel)
        ASSERT_EQ(handedOut[pixel], 1) << "pixel " << pixel;
}

TEST(RunLength, GrowsWhileClaimsComeQuicklyAndShrinksWhileTheyAreSlow)
{
    using std::chrono::microseconds;
    RunLength length;
    // The clock is read once; later times are made by adding to it, so the test neither sleeps nor
    // depends on the machine's speed.
    auto now = std::chrono::steady_clock::now();
    // The first call has no earlier claim to measure from, so the length stays at its shortest.
    length.Adapt(now);
    EXPECT_EQ(length.Pixels(), RunLength::kShortest);
    for (int claim = 0; claim < 10; ++claim)
        length.Adapt(now += microseconds(10));
    EXPECT_EQ(length.Pixels(), RunLength::kLongest);
    length.Adapt(now += microseconds(500)); // neither quick nor slow
    EXPECT_EQ(length.Pixels(), RunLength::kLongest);
    length.Adapt(now += microseconds(2000));
    EXPECT_EQ(length.Pixels(), RunLength::kLongest / 2);
    // Repeated halving stops at the shortest length.
    for (int claim = 0; claim < 10; ++claim)
        length.Adapt(now += microseconds(2000));
    EXPECT_EQ(length.Pixels(), RunLength::kShortest);
}

} // namespace
