// Tests of computing a drawing's blocks on the workers: blocks asked for in any order, the block asked
// for before those computed ahead, dropping a block whose pixels never end, a following drawing begun
// while the live one ends, and the nesting of the drawings on each set of workers.
#include "fractal/rules/counter_depth.h"
#include "fractal/engine/drawing_engine.h"
#include "fractal/engine/usable_processors.h"
#include "tests/fractal/engine/gated_kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

const DrawParameters kQuickMandelbrot{-2.0, 1.2, -1.2, 1.2, 0.0, 0.0, kColorCount, 4384};
constexpr auto kNoPumps = DrawingEngine::kNoPumpsWhileWaiting;
constexpr auto kTimeBetweenPumps = std::chrono::milliseconds(10);

void ExpectReferenceBlock(const DrawingSetup& setup, uint32_t firstColumn, uint32_t columnCount,
                          const uint32_t* colors)
{
    ASSERT_NE(colors, nullptr);
    for (uint32_t x = 0; x < columnCount; ++x)
        for (uint32_t y = 0; y < setup.height; ++y)
            ASSERT_EQ(colors[x * setup.height + y], ReferenceColor(setup, firstColumn + x, y))
                << "pixel (" << firstColumn + x << ", " << y << ")";
}

// The engine computes a few blocks after the one asked for ahead of time; a block asked for out of
// turn must still get its own colours, the narrower last one included.
TEST(DrawingEngine, GivesEachBlockItsColoursInWhateverOrderTheyAreAskedFor)
{
    DrawingWorkers workers(UsableProcessors(), BestKernel());
    DrawingEngine engine(PrepareDrawing(View::Mandelbrot, kQuickMandelbrot, 413, 30), 40, workers);
    ASSERT_EQ(engine.BlockCount(), 11u);
    EXPECT_EQ(engine.ColumnCount(10), 13u);
    const auto noEvents = [] { return false; };
    for (const uint32_t block : {0u, 2u, 1u, 10u, 3u, 9u, 0u, 5u}) {
        SCOPED_TRACE(block);
        ExpectReferenceBlock(engine.Setup(), engine.FirstColumn(block), engine.ColumnCount(block),
                             engine.ComputeBlock(block, noEvents, kNoPumps));
    }
}

// A Siegel disk: its points turn round for ever without repeating, up to the capped depth, which
// would take hours. The block is dropped at the second pump, and the engine cancels its work.
TEST(DrawingEngine, DropsABlockWhosePixelsWouldTakeHours)
{
    const DrawParameters params{-0.05, 0.05, -0.05, 0.05, -0.390540870218399, -0.586787907346969, 16777215, 0};
    DrawingWorkers workers(UsableProcessors(), BestKernel());
    int pumps = 0;
    {
        DrawingEngine engine(PrepareDrawing(View::Julia, params, 80, 40), 40, workers);
        ASSERT_EQ(engine.Setup().depth, kDepthCap);
        EXPECT_EQ(engine.ComputeBlock(0, [&] { return ++pumps == 2; }, kTimeBetweenPumps), nullptr);
    }
    EXPECT_EQ(pumps, 2);
    // The workers are free again for the next drawing.
    DrawingEngine next(PrepareDrawing(View::Mandelbrot, kQuickMandelbrot, 40, 30), 40, workers);
    ExpectReferenceBlock(next.Setup(), 0, 40, next.ComputeBlock(0, [] { return false; }, kNoPumps));
}

// The block asked for outranks the blocks computed ahead, those queued before it included: the one
// worker, waiting inside block 1 (queued ahead when block 0 was asked for), leaves it for block 3.
TEST(DrawingEngine, ComputesTheBlockAskedForBeforeTheBlocksAhead)
{
    GatedKernel kernel;
    DrawingWorkers workers(1, kernel.Compute());
    DrawingEngine engine(PrepareDrawing(View::Mandelbrot, kQuickMandelbrot, 160, 8), 40, workers);
    int pumps = 0;
    // Lets one block be computed at the first pump; gives up after three seconds.
    const auto allowOneBlock = [&] {
        if (pumps++ == 0)
            kernel.Allow(1);
        return pumps > 300;
    };
    ASSERT_NE(engine.ComputeBlock(0, allowOneBlock, kTimeBetweenPumps), nullptr);
    kernel.WaitForWaiting(1);
    pumps = 0;
    ASSERT_NE(engine.ComputeBlock(3, allowOneBlock, kTimeBetweenPumps), nullptr);
    EXPECT_EQ(kernel.Computed(), (std::vector<uint32_t>{0, 120}));
}

// A stop cancels the work inside the dropped block: the engine's destructor sets the cancel token
// that the kernels look at, rather than waiting for the block's pixels to end.
TEST(DrawingEngine, CancelsTheWorkOfADroppedBlock)
{
    GatedKernel kernel; // never lets a block be computed: its worker waits for the cancel
    DrawingWorkers workers(1, kernel.Compute());
    {
        DrawingEngine engine(PrepareDrawing(View::Mandelbrot, kQuickMandelbrot, 40, 8), 40, workers);
        EXPECT_EQ(engine.ComputeBlock(0, [] { return true; }, kTimeBetweenPumps), nullptr);
    }
    EXPECT_FALSE(kernel.GaveUp());
    EXPECT_TRUE(kernel.Computed().empty());
}

// A film's next frame: its engine is made, and its first blocks computed meanwhile, while the frame
// before is still drawn; it outlives that frame's engine and then gives every block its colours.
TEST(DrawingEngine, BeginsAFollowingDrawingWhileTheLiveOneEnds)
{
    const DrawParameters nextParams{-1.0, 0.5, -0.6, 0.6, 0.0, 0.0, kColorCount, 1000};
    const auto noEvents = [] { return false; };
    DrawingWorkers workers(UsableProcessors(), BestKernel());
    auto live = std::make_unique<DrawingEngine>(PrepareDrawing(View::Mandelbrot, kQuickMandelbrot, 170, 31), 40,
                                                workers, DrawingEngine::Start::Following);
    DrawingEngine next(PrepareDrawing(View::Mandelbrot, nextParams, 213, 29), 40, workers,
                       DrawingEngine::Start::Following);
    next.ComputeFirstBlocksMeanwhile();
    for (uint32_t block = 0; block < live->BlockCount(); ++block)
        ExpectReferenceBlock(live->Setup(), live->FirstColumn(block), live->ColumnCount(block),
                             live->ComputeBlock(block, noEvents, kNoPumps));
    live.reset();
    for (uint32_t block = 0; block < next.BlockCount(); ++block)
        ExpectReferenceBlock(next.Setup(), next.FirstColumn(block), next.ColumnCount(block),
                             next.ComputeBlock(block, noEvents, kNoPumps));
}

// The following drawing's first blocks wait below all of the live drawing's, even those queued after
// them: with leave for two blocks, the one worker computes the live drawing's block asked for
// (column 0) and the one ahead of it (column 40), and only then, with more leave, the next drawing's
// blocks of 30 columns (0, 30, 60).
TEST(DrawingEngine, ComputesAFollowingDrawingsBlocksOnlyWhenTheLiveOneLeavesTheWorkersIdle)
{
    GatedKernel kernel;
    DrawingWorkers workers(1, kernel.Compute());
    auto live = std::make_unique<DrawingEngine>(PrepareDrawing(View::Mandelbrot, kQuickMandelbrot, 80, 8), 40,
                                                workers, DrawingEngine::Start::Following);
    DrawingEngine next(PrepareDrawing(View::Mandelbrot, kQuickMandelbrot, 90, 8), 30, workers,
                       DrawingEngine::Start::Following);
    next.ComputeFirstBlocksMeanwhile();
    int pumps = 0;
    // Lets `blocks` blocks be computed at the first pump; gives up after three seconds.
    const auto allow = [&](int blocks) {
        pumps = 0;
        return [&, blocks] {
            if (pumps++ == 0)
                kernel.Allow(blocks);
            return pumps > 300;
        };
    };
    ASSERT_NE(live->ComputeBlock(0, allow(2), kTimeBetweenPumps), nullptr);
    kernel.WaitForWaiting(1);
    EXPECT_EQ(kernel.Computed(), (std::vector<uint32_t>{0, 40}));
    ASSERT_NE(live->ComputeBlock(1, allow(0), kTimeBetweenPumps), nullptr);
    live.reset();
    ASSERT_NE(next.ComputeBlock(0, allow(3), kTimeBetweenPumps), nullptr);
    for (uint32_t block = 1; block < 3; ++block)
        ASSERT_NE(next.ComputeBlock(block, allow(0), kTimeBetweenPumps), nullptr);
    EXPECT_EQ(kernel.Computed(), (std::vector<uint32_t>{0, 40, 0, 30, 60}));
}

// Each set of workers keeps the nesting of its own drawings: a drawing nested in one of them ranks
// above it, a following one beside it, and a drawing on other workers starts from an idle window.
TEST(DrawingEngine, NestsOnlyInTheDrawingsOfItsOwnWorkers)
{
    const DrawingSetup setup = PrepareDrawing(View::Mandelbrot, kQuickMandelbrot, 40, 8);
    DrawingWorkers windowWorkers(1, BestKernel());
    DrawingWorkers otherWorkers(1, BestKernel());
    EXPECT_EQ(windowWorkers.InnermostLevel(), -1);
    DrawingEngine outer(setup, 40, windowWorkers);
    EXPECT_EQ(windowWorkers.InnermostLevel(), 0);
    DrawingEngine nested(setup, 40, windowWorkers);
    EXPECT_EQ(windowWorkers.InnermostLevel(), 1);
    DrawingEngine following(setup, 40, windowWorkers, DrawingEngine::Start::Following);
    EXPECT_EQ(windowWorkers.InnermostLevel(), 1);
    DrawingEngine elsewhere(setup, 40, otherWorkers);
    EXPECT_EQ(otherWorkers.InnermostLevel(), 0);
    EXPECT_EQ(windowWorkers.InnermostLevel(), 1);
}

} // namespace
