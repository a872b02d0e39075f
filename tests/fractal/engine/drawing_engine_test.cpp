// Tests of computing a drawing's blocks on the workers: blocks asked for in any order, dropping a
// block whose pixels never end, and a following drawing begun while the live one ends.
#include "fractal/rules/counter_depth.h"
#include "fractal/engine/drawing_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const DrawParameters kQuickMandelbrot{-2.0, 1.2, -1.2, 1.2, 0.0, 0.0, kColorCount, 4384};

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
    DrawingEngine engine(PrepareDrawing(View::Mandelbrot, kQuickMandelbrot, 413, 30), 40);
    ASSERT_EQ(engine.BlockCount(), 11u);
    EXPECT_EQ(engine.ColumnCount(10), 13u);
    const auto noEvents = [] { return false; };
    for (const uint32_t block : {0u, 2u, 1u, 10u, 3u, 9u, 0u, 5u}) {
        SCOPED_TRACE(block);
        ExpectReferenceBlock(engine.Setup(), engine.FirstColumn(block), engine.ColumnCount(block),
                             engine.ComputeBlock(block, noEvents));
    }
}

// A Siegel disk: its points turn round for ever without repeating, up to the capped depth, which
// would take hours. The block is dropped at the second pump, and the engine cancels its work.
TEST(DrawingEngine, DropsABlockWhosePixelsWouldTakeHours)
{
    const DrawParameters params{-0.05, 0.05, -0.05, 0.05, -0.390540870218399, -0.586787907346969, 16777215, 0};
    int pumps = 0;
    {
        DrawingEngine engine(PrepareDrawing(View::Julia, params, 80, 40), 40);
        ASSERT_EQ(engine.Setup().depth, kDepthCap);
        EXPECT_EQ(engine.ComputeBlock(0, [&] { return ++pumps == 2; }), nullptr);
    }
    EXPECT_EQ(pumps, 2);
    // The workers are free again for the next drawing.
    DrawingEngine next(PrepareDrawing(View::Mandelbrot, kQuickMandelbrot, 40, 30), 40);
    ExpectReferenceBlock(next.Setup(), 0, 40, next.ComputeBlock(0, [] { return false; }));
}

// A film's next frame: its engine is made, and its first blocks computed meanwhile, while the frame
// before is still drawn; it outlives that frame's engine and then gives every block its colours.
TEST(DrawingEngine, BeginsAFollowingDrawingWhileTheLiveOneEnds)
{
    const DrawParameters nextParams{-1.0, 0.5, -0.6, 0.6, 0.0, 0.0, kColorCount, 1000};
    const auto noEvents = [] { return false; };
    auto live = std::make_unique<DrawingEngine>(PrepareDrawing(View::Mandelbrot, kQuickMandelbrot, 170, 31), 40,
                                                DrawingEngine::Start::Following);
    DrawingEngine next(PrepareDrawing(View::Mandelbrot, nextParams, 213, 29), 40, DrawingEngine::Start::Following);
    next.ComputeFirstBlocksMeanwhile();
    for (uint32_t block = 0; block < live->BlockCount(); ++block)
        ExpectReferenceBlock(live->Setup(), live->FirstColumn(block), live->ColumnCount(block),
                             live->ComputeBlock(block, noEvents));
    live.reset();
    for (uint32_t block = 0; block < next.BlockCount(); ++block)
        ExpectReferenceBlock(next.Setup(), next.FirstColumn(block), next.ColumnCount(block),
                             next.ComputeBlock(block, noEvents));
}

} // namespace
