// Tests of computing a block on the workers: dropping it on a stop, and a drawing nested inside the
// event handling of a block being computed.
#include "test_host.h"

#include "fractal/block_compute.h"
#include "fractal/counter_depth.h"
#include "fractal/draw_params.h"
#include "fractal/drawing_setup.h"
#include "fractal/progressive_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

DrawParameters QuickMandelbrot()
{
    return {-2.0, 1.2, -1.2, 1.2, 0.0, 0.0, kColorCount, 4384};
}

// Whether the bitmap holds the view's reference colours in its first `columns` columns and is
// untouched in the others.
void ExpectDrawnUpTo(const MemoryTarget& bitmap, View view, DrawParameters params, uint32_t columns)
{
    ApplyPresets(view, params);
    const DrawingSetup setup = PrepareDrawing(view, params, bitmap.Width(), bitmap.Height());
    for (uint32_t x = 0; x < bitmap.Width(); ++x)
        for (uint32_t y = 0; y < bitmap.Height(); ++y) {
            const uint32_t expected = x < columns ? 0xFF000000 + ReferenceColor(setup, x, y) : kUntouched;
            ASSERT_EQ(bitmap.Pixel(x, y), expected) << "pixel (" << x << ", " << y << ")";
        }
}

// Releases the block workers however a test ends.
struct HeldWorkers {
    HeldWorkers() { HoldBlockWorkers(true); }
    ~HeldWorkers() { HoldBlockWorkers(false); }
};

class StopWhileABlockIsComputed : public testing::TestWithParam<uint32_t> {};

// The workers are held whenever a block starts; while a block waits, the host either lets them
// compute it or, once the given number of blocks is shown, asks for a stop.
TEST_P(StopWhileABlockIsComputed, DropsThatBlockAndEndsAfterTheBlocksBefore)
{
    const uint32_t blocksBeforeStop = GetParam();
    TestHost host(130, 6);
    MemoryTarget& bitmap = host.Bitmap(View::Mandelbrot);
    HeldWorkers held;
    uint32_t shownBlocks = 0;
    host.onPump = [&](int) {
        if (!bitmap.IsMapped()) { // the frame's own pump after a block: hold the next block back
            ++shownBlocks;
            HoldBlockWorkers(true);
        } else if (shownBlocks == blocksBeforeStop) {
            StopRequested = true;
        } else {
            HoldBlockWorkers(false);
        }
    };
    DrawParams = QuickMandelbrot();
    DrawMandelbrot(host);
    EXPECT_EQ(shownBlocks, blocksBeforeStop);
    ExpectDrawnUpTo(bitmap, View::Mandelbrot, QuickMandelbrot(), blocksBeforeStop * kColumnsPerBlock);
    EXPECT_FALSE(bitmap.IsMapped());
}

INSTANTIATE_TEST_SUITE_P(Blocks, StopWhileABlockIsComputed, testing::Values(0u, 1u, 2u));

TEST(ComputeBlock, ReturnsSoonAfterADropWhileWorkersAreInsideDeepPixels)
{
    // A Siegel disk: its points turn round for ever without repeating, at the capped depth.
    const DrawParameters params{-0.05, 0.05, -0.05, 0.05, -0.390540870218399, -0.586787907346969, 16777215, 0};
    const DrawingSetup setup = PrepareDrawing(View::Julia, params, 40, 40);
    ASSERT_EQ(setup.depth, kDepthCap);
    std::vector<uint32_t> colors;
    int waits = 0;
    EXPECT_FALSE(ComputeBlock(setup, 0, 40, colors, [&] { return ++waits == 2; }));
    EXPECT_EQ(waits, 2);
}

// The calling thread computes pixels of its block between its pumps; it pauses them when a pump is
// due and goes on after it, and the block still gets every colour right.
TEST(ComputeBlock, FinishesABlockWhosePixelsOutlastAPump)
{
    // A Siegel disk again, at a depth that takes a single lane longer than the time between pumps.
    const DrawParameters params{-0.05, 0.05, -0.05, 0.05, -0.390540870218399, -0.586787907346969, 8000000, 1};
    const DrawingSetup setup = PrepareDrawing(View::Julia, params, 1, 8);
    std::vector<uint32_t> colors;
    int pumps = 0;
    ASSERT_TRUE(ComputeBlock(setup, 0, 1, colors, [&] { return ++pumps < 0; }));
    EXPECT_GT(pumps, 0);
    for (uint32_t y = 0; y < setup.height; ++y)
        EXPECT_EQ(colors[y], ReferenceColor(setup, 0, y)) << "row " << y;
}

// While a block is slow, the thread that is left without work (a worker, or the calling thread)
// computes the blocks after it: each block still gets its own colours. In each window, the top or
// the bottom rows of every column never end (a Siegel disk) and the others end at once.
TEST(ComputeBlock, GivesEachBlockItsColoursWhenBlocksAreComputedAheadOfASlowOne)
{
    for (const auto& [bottom, top] : {std::pair{-2.0, 0.0}, std::pair{-0.05, 0.8}}) {
        const DrawParameters params{-0.05, 0.05, bottom, top, -0.390540870218399, -0.586787907346969, 1000000, 1};
        const DrawingSetup setup = PrepareDrawing(View::Julia, params, 6, 8);
        std::vector<uint32_t> colors;
        for (uint32_t x = 0; x < setup.width; ++x) {
            ASSERT_TRUE(ComputeBlock(setup, x, 1, colors, [] { return false; }));
            for (uint32_t y = 0; y < setup.height; ++y)
                EXPECT_EQ(colors[y], ReferenceColor(setup, x, y)) << "y " << bottom << ".." << top << ", pixel (" << x << ", " << y << ")";
        }
    }
}

TEST(ComputeBlock, WritesAnInterruptedBlockOnlyAfterTheDrawingNestedInItsWait)
{
    TestHost host(60, 5);
    MemoryTarget& outer = host.Bitmap(View::Mandelbrot);
    MemoryTarget& nested = host.Bitmap(View::Julia);
    const DrawParameters nestedParams{0, 0, 0, 0, 0.318623, 0.429799, 48, 1};
    HeldWorkers held;
    bool nestedDrawn = false;
    host.onPump = [&](int) {
        if (nestedDrawn || !outer.IsMapped())
            return;
        nestedDrawn = true; // the first wait of the outer drawing's first block
        HoldBlockWorkers(false);
        DrawParams = nestedParams;
        DrawJulia(host);
        for (uint32_t x = 0; x < outer.Width(); ++x)
            for (uint32_t y = 0; y < outer.Height(); ++y)
                ASSERT_EQ(outer.Pixel(x, y), kUntouched) << "outer pixel (" << x << ", " << y << ")";
        ExpectDrawnUpTo(nested, View::Julia, nestedParams, nested.Width());
    };
    DrawParams = QuickMandelbrot();
    DrawMandelbrot(host);
    EXPECT_TRUE(nestedDrawn);
    ExpectDrawnUpTo(outer, View::Mandelbrot, QuickMandelbrot(), outer.Width());
}

// The workers compute the blocks after one asked for ahead of time; a block asked for must still be
// the one of the drawing that asks, whatever was computed ahead for another.
TEST(ComputeBlock, GivesTheBlockOfTheDrawingThatAsksWhateverWasComputedAhead)
{
    const DrawingSetup first = PrepareDrawing(View::Mandelbrot, QuickMandelbrot(), 200, 6);
    DrawParameters otherParams = QuickMandelbrot();
    otherParams.ymin = -1.0;
    const DrawingSetup other = PrepareDrawing(View::Mandelbrot, otherParams, 200, 6);
    const auto expectBlock = [](const DrawingSetup& setup, uint32_t firstColumn, const std::vector<uint32_t>& colors) {
        for (uint32_t x = 0; x < kColumnsPerBlock; ++x)
            for (uint32_t y = 0; y < setup.height; ++y)
                ASSERT_EQ(colors[x * setup.height + y], ReferenceColor(setup, firstColumn + x, y))
                    << "pixel (" << firstColumn + x << ", " << y << ")";
    };
    std::vector<uint32_t> colors;
    ASSERT_TRUE(ComputeBlock(first, 0, kColumnsPerBlock, colors, {}));
    ASSERT_TRUE(ComputeBlock(other, kColumnsPerBlock, kColumnsPerBlock, colors, {}));
    expectBlock(other, kColumnsPerBlock, colors);
    ASSERT_TRUE(ComputeBlock(first, kColumnsPerBlock, kColumnsPerBlock, colors, {}));
    expectBlock(first, kColumnsPerBlock, colors);
    ASSERT_TRUE(ComputeBlock(first, 2 * kColumnsPerBlock, kColumnsPerBlock, colors, {}));
    expectBlock(first, 2 * kColumnsPerBlock, colors);
}

// Asking for another drawing's block drops the blocks computed ahead while the workers are in them,
// and the workers, left without work, look for more at that very moment: over many rounds, no block
// may be freed or changed under a worker.
TEST(ComputeBlock, DropsTheBlocksComputedAheadWhileWorkersAreInThem)
{
    DrawParameters otherParams = QuickMandelbrot();
    otherParams.ymin = -1.0;
    const DrawingSetup drawings[] = {PrepareDrawing(View::Mandelbrot, QuickMandelbrot(), 400, 100),
                                     PrepareDrawing(View::Mandelbrot, otherParams, 400, 100)};
    std::vector<uint32_t> expected[2];
    for (int i = 0; i < 2; ++i)
        for (uint32_t x = 0; x < kColumnsPerBlock; ++x)
            for (uint32_t y = 0; y < drawings[i].height; ++y)
                expected[i].push_back(ReferenceColor(drawings[i], x, y));
    std::vector<uint32_t> colors;
    for (int round = 0; round < 1000; ++round) {
        const int i = round % 2;
        ASSERT_TRUE(ComputeBlock(drawings[i], 0, kColumnsPerBlock, colors, {}));
        ASSERT_EQ(colors, expected[i]) << "round " << round;
    }
}

} // namespace
