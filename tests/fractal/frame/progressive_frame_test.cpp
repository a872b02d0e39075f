// Tests of the progressive frame: blocks of 40 columns, the pump, stop requests, mapping failures
// and drawings nested inside another drawing's pump.
#include "test_host.h"

#include "fractal/fields/field_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// Columns of the bitmap that hold something other than the untouched fill.
std::vector<bool> DrawnColumns(const MemoryTarget& bitmap)
{
    std::vector<bool> drawn(bitmap.Width(), false);
    for (uint32_t x = 0; x < bitmap.Width(); ++x)
        for (uint32_t y = 0; y < bitmap.Height(); ++y)
            if (bitmap.Pixel(x, y) != kUntouched)
                drawn[x] = true;
    return drawn;
}

uint32_t CountDrawnColumns(const MemoryTarget& bitmap)
{
    uint32_t count = 0;
    for (bool drawn : DrawnColumns(bitmap))
        count += drawn;
    return count;
}

// Whether exactly the first `columns` columns are drawn and every pixel of them is opaque.
bool OnlyFirstColumnsDrawn(const MemoryTarget& bitmap, uint32_t columns)
{
    for (uint32_t x = 0; x < bitmap.Width(); ++x)
        for (uint32_t y = 0; y < bitmap.Height(); ++y) {
            const uint32_t argb = bitmap.Pixel(x, y);
            if ((x < columns) != (argb != kUntouched) || (x < columns && argb >> 24 != 0xFF))
                return false;
        }
    return true;
}

void DrawStoredMandelbrot(TestHost& host)
{
    ReadMandelbrotFields({}, host.params);
    host.Draw(View::Mandelbrot);
}

TEST(ProgressiveFrame, ShowsThePictureEvery40Columns)
{
    TestHost host(130, 20);
    std::vector<bool> mappedDuringPump;
    host.onPump = [&](int pump) {
        const TestBitmap& bitmap = host.Bitmap(View::Mandelbrot);
        mappedDuringPump.push_back(bitmap.IsMapped());
        EXPECT_TRUE(OnlyFirstColumnsDrawn(bitmap, 40 * uint32_t(pump))) << "pump " << pump;
    };
    DrawStoredMandelbrot(host);

    const TestBitmap& bitmap = host.Bitmap(View::Mandelbrot);
    EXPECT_EQ(host.pumps, 3);
    EXPECT_EQ(mappedDuringPump, std::vector<bool>(3, false));
    EXPECT_TRUE(OnlyFirstColumnsDrawn(bitmap, 130));
    EXPECT_EQ(bitmap.MapCount(), 4);
    EXPECT_EQ(bitmap.UnmapCount(), 4);
    EXPECT_FALSE(bitmap.IsMapped());
    EXPECT_EQ(host.mxx, 130u);
    EXPECT_EQ(host.mxy, 20u);
    EXPECT_EQ(host.mxc, 16777215u);
}

TEST(ProgressiveFrame, NarrowPicturesAreShownOnlyAtTheEnd)
{
    struct Case {
        uint32_t width;
        int pumps, unmaps;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{39, 0, 1}, Case{40, 1, 2}, Case{41, 1, 2}, Case{80, 2, 3}}) {
        TestHost host(c.width, 9);
        DrawStoredMandelbrot(host);
        const TestBitmap& bitmap = host.Bitmap(View::Mandelbrot);
        EXPECT_EQ(host.pumps, c.pumps) << "width " << c.width;
        EXPECT_EQ(bitmap.UnmapCount(), c.unmaps) << "width " << c.width;
        EXPECT_TRUE(OnlyFirstColumnsDrawn(bitmap, c.width)) << "width " << c.width;
    }
}

TEST(ProgressiveFrame, StopDuringAPumpEndsTheDrawingAfterThatBlock)
{
    for (int stopAtPump : {1, 2}) {
        TestHost host(130, 20);
        host.onPump = [&host, stopAtPump](int pump) {
            if (pump == stopAtPump)
                host.stopRequested = true;
        };
        DrawStoredMandelbrot(host);
        const TestBitmap& bitmap = host.Bitmap(View::Mandelbrot);
        EXPECT_EQ(host.pumps, stopAtPump);
        EXPECT_TRUE(OnlyFirstColumnsDrawn(bitmap, 40 * uint32_t(stopAtPump)));
        EXPECT_FALSE(bitmap.IsMapped());
    }
}

TEST(ProgressiveFrame, AStopRequestedBeforeADrawingIsForgotten)
{
    TestHost host(60, 10);
    host.stopRequested = true;
    DrawStoredMandelbrot(host);
    EXPECT_TRUE(OnlyFirstColumnsDrawn(host.Bitmap(View::Mandelbrot), 60));
    EXPECT_FALSE(host.stopRequested);
}

TEST(ProgressiveFrame, FirstMappingFailureDrawsNothing)
{
    TestHost host(100, 10);
    host.Bitmap(View::Dragon).FailMappingsFrom(1);
    host.stopRequested = true;
    ReadDragonFields({}, host.params);
    host.Draw(View::Dragon);
    const TestBitmap& bitmap = host.Bitmap(View::Dragon);
    EXPECT_EQ(CountDrawnColumns(bitmap), 0u);
    EXPECT_EQ(bitmap.UnmapCount(), 0);
    EXPECT_EQ(host.pumps, 0);
    EXPECT_FALSE(host.stopRequested);
    EXPECT_EQ(host.mxx, 100u);
    EXPECT_EQ(host.params.xmin, -0.4); // the presets were applied
}

TEST(ProgressiveFrame, LaterMappingFailureEndsTheDrawingUnmapped)
{
    TestHost host(100, 10);
    host.Bitmap(View::Julia).FailMappingsFrom(3);
    ReadJuliaFields({}, host.params);
    host.Draw(View::Julia);
    const TestBitmap& bitmap = host.Bitmap(View::Julia);
    EXPECT_EQ(host.pumps, 2);
    EXPECT_TRUE(OnlyFirstColumnsDrawn(bitmap, 80));
    EXPECT_FALSE(bitmap.IsMapped());
    EXPECT_EQ(bitmap.UnmapCount(), 2);
}

// Bitmaps of the given widths and heights (Mandelbrot, Julia, dragon), filled with kUntouched.
std::array<TestBitmap, 3> UntouchedBitmaps(const std::array<uint32_t, 6>& sizes)
{
    return {TestBitmap(sizes[0], sizes[1], kUntouched), TestBitmap(sizes[2], sizes[3], kUntouched),
            TestBitmap(sizes[4], sizes[5], kUntouched)};
}

// A drawing of `view` alone on a fresh host of the same sizes: what a nested drawing must not disturb.
std::vector<uint32_t> DrawnAlone(const std::array<uint32_t, 6>& sizes, const std::function<void(TestHost&)>& draw,
                                 View view)
{
    TestHost host(UntouchedBitmaps(sizes));
    draw(host);
    return host.Bitmap(view).Pixels();
}

TEST(ProgressiveFrame, NestedDrawingOfALargerViewLeavesTheInterruptedOneIntact)
{
    const std::array<uint32_t, 6> sizes{90, 20, 170, 60, 50, 50};
    const auto drawMandelbrot = [](TestHost& host) { DrawStoredMandelbrot(host); };
    const auto drawJulia = [](TestHost& host) {
        ReadJuliaFields({}, host.params);
        host.Draw(View::Julia);
    };
    TestHost host(UntouchedBitmaps(sizes));
    bool nested = false;
    host.onPump = [&](int) {
        if (!nested) {
            nested = true;
            drawJulia(host);
        }
    };
    drawMandelbrot(host);

    EXPECT_EQ(host.Bitmap(View::Mandelbrot).Pixels(), DrawnAlone(sizes, drawMandelbrot, View::Mandelbrot));
    EXPECT_EQ(host.Bitmap(View::Julia).Pixels(), DrawnAlone(sizes, drawJulia, View::Julia));
    EXPECT_EQ(CountDrawnColumns(host.Bitmap(View::Dragon)), 0u);
    EXPECT_EQ(host.mxx, 170u); // the nested drawing set the size fields last
}

TEST(ProgressiveFrame, NestedDrawingOfTheSameViewIsThenContinuedFromTheNextColumn)
{
    TestHost host(130, 12);
    const TestBitmap& bitmap = host.Bitmap(View::Mandelbrot);
    bool nested = false;
    host.onPump = [&](int) {
        if (nested)
            return;
        nested = true;
        MandelbrotFields other;
        other.adderEd = "16777215"; // every pixel black
        ReadMandelbrotFields(other, host.params);
        host.Draw(View::Mandelbrot);
    };
    DrawStoredMandelbrot(host);
    // The nested drawing painted every column black; the interrupted one then went on from column 40.
    for (uint32_t x = 0; x < 130; ++x)
        EXPECT_EQ(bitmap.Pixel(x, 5) == 0xFF000000, x < 40) << "column " << x;
}

// A Julia picture of 80 by 3 pixels with a Siegel disk: many of its points turn round for ever
// without repeating, so each block takes hundreds of times kPumpWhileComputing.
const std::array<uint32_t, 6> kSlowJuliaSizes{90, 20, 80, 3, 10, 10};
const DrawParameters kSlowJulia{0, 0, 0, 0, -0.390540870218399, -0.586787907346969, 3000000, 1};
constexpr auto kPumpWhileComputing = std::chrono::milliseconds(1);

void DrawSlowJulia(TestHost& host)
{
    host.params = kSlowJulia;
    host.Draw(View::Julia);
}

// Unless the host asks for pumps while a block is computed (see the test of a stop while the first
// block is computed), the first pump follows the first block shown, however long that block took.
TEST(ProgressiveFrame, TheFirstPumpFollowsTheFirstBlockHoweverSlow)
{
    TestHost host(UntouchedBitmaps(kSlowJuliaSizes));
    host.onPump = [&host](int) { host.stopRequested = true; };
    DrawSlowJulia(host);
    EXPECT_EQ(host.pumps, 1);
    EXPECT_TRUE(OnlyFirstColumnsDrawn(host.Bitmap(View::Julia), 40));
}

struct NestedDrawing {
    const char* name;
    View view;
    std::function<void(TestHost&)> draw;
};

void PrintTo(const NestedDrawing& drawing, std::ostream* out)
{
    *out << drawing.name;
}

class DrawingNestedWhileABlockIsComputed : public testing::TestWithParam<NestedDrawing> {};

// The nested drawing starts from the first pump of the slow Julia drawing, while its first block is
// still being computed; then the slow drawing goes on and shows all its blocks.
TEST_P(DrawingNestedWhileABlockIsComputed, LeavesEachBitmapAsItsDrawingsGiveIt)
{
    const NestedDrawing& nestedDrawing = GetParam();
    TestHost host(UntouchedBitmaps(kSlowJuliaSizes));
    host.timeBetweenPumps = kPumpWhileComputing;
    bool nested = false;
    host.onPump = [&](int) {
        if (nested)
            return;
        nested = true;
        ASSERT_EQ(CountDrawnColumns(host.Bitmap(View::Julia)), 0u) << "not a pump of the first block";
        nestedDrawing.draw(host);
    };
    DrawSlowJulia(host);

    ASSERT_TRUE(nested);
    for (const View view : {View::Mandelbrot, View::Julia, View::Dragon})
        EXPECT_EQ(host.Bitmap(view).WritesWhileUnmapped(), 0) << "view " << int(view);
    EXPECT_EQ(host.Bitmap(View::Julia).Pixels(), DrawnAlone(kSlowJuliaSizes, DrawSlowJulia, View::Julia));
    if (nestedDrawing.view != View::Julia) {
        EXPECT_EQ(host.Bitmap(nestedDrawing.view).Pixels(),
                  DrawnAlone(kSlowJuliaSizes, nestedDrawing.draw, nestedDrawing.view));
    }
}

const NestedDrawing kNestedDrawings[] = {
    {"SameViewSameFields", View::Julia, DrawSlowJulia},
    {"SameViewStoredFields", View::Julia,
     [](TestHost& host) {
         ReadJuliaFields({}, host.params);
         host.Draw(View::Julia);
     }},
    {"OtherView", View::Mandelbrot, DrawStoredMandelbrot},
};

INSTANTIATE_TEST_SUITE_P(Drawings, DrawingNestedWhileABlockIsComputed, testing::ValuesIn(kNestedDrawings),
                         [](const testing::TestParamInfo<NestedDrawing>& info) { return std::string(info.param.name); });

TEST(ProgressiveFrame, AStopWhileTheFirstBlockIsComputedDrawsNothing)
{
    TestHost host(UntouchedBitmaps(kSlowJuliaSizes));
    host.timeBetweenPumps = kPumpWhileComputing;
    host.onPump = [&host](int) { host.stopRequested = true; };
    DrawSlowJulia(host);
    const TestBitmap& bitmap = host.Bitmap(View::Julia);
    EXPECT_EQ(host.pumps, 1);
    EXPECT_EQ(CountDrawnColumns(bitmap), 0u);
    EXPECT_FALSE(bitmap.IsMapped());
    EXPECT_EQ(bitmap.MapCount(), bitmap.UnmapCount());
}

TEST(ProgressiveFrame, StopDuringANestedDrawingStopsBoth)
{
    TestHost host(130, 12);
    // The first pump follows the Mandelbrot drawing's first block, the second the Julia drawing's.
    host.onPump = [&](int pump) {
        if (pump == 1) {
            ReadJuliaFields({}, host.params);
            host.Draw(View::Julia);
        } else if (pump == 2) {
            host.stopRequested = true;
        }
    };
    DrawStoredMandelbrot(host);
    EXPECT_TRUE(OnlyFirstColumnsDrawn(host.Bitmap(View::Mandelbrot), 40));
    EXPECT_TRUE(OnlyFirstColumnsDrawn(host.Bitmap(View::Julia), 40));
}

} // namespace
