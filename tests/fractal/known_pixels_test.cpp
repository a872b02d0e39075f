// Known pixel values of each view and kernel, drawn from field texts through the whole frame into memory.
#include "tests/fractal/frame/test_host.h"
#include "tests/fractal/kernels/each_kernel.h"

#include "fractal/fields/field_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

struct KnownPixel {
    uint32_t x, y, argb;
};

// One row of the table: a drawing to run and what must be in its bitmap afterwards. A row lists
// single pixels, or one value for the whole picture; one that gave neither would draw and check
// nothing.
struct KnownPicture {
    const char* name;
    std::function<void(TestHost&)> draw; // reads the fields and draws, as the button does
    // Must be the view that `draw` draws, since the check reads this view's bitmap and the other
    // two stay untouched.
    View view;
    uint32_t width, height;
    std::vector<KnownPixel> pixels;
    std::optional<uint32_t> everyPixel;
};

std::function<void(TestHost&)> Mandelbrot(MandelbrotFields fields)
{
    // The fields are captured by value because the returned function runs long after this call's
    // parameter is gone.
    return [fields](TestHost& host) {
        ReadMandelbrotFields(fields, host.params);
        host.Draw(View::Mandelbrot);
    };
}

std::function<void(TestHost&)> Julia(JuliaFields fields)
{
    return [fields](TestHost& host) {
        // Reading comes first, as Draw works from host.params as they stand.
        ReadJuliaFields(fields, host.params);
        host.Draw(View::Julia);
    };
}

std::function<void(TestHost&)> Dragon(DragonFields fields)
{
    return [fields](TestHost& host) {
        ReadDragonFields(fields, host.params);
        host.Draw(View::Dragon);
    };
}

// Each text fails in its own way: letters, nothing, a decimal comma, a trailing space, and a
// fraction where a whole number is wanted.
const MandelbrotFields kMandelbrotUnreadable{"abc", "", "1,5", "0.5 ", "1.5"};

std::vector<KnownPicture> KnownPictures()
{
    // Empty braces keep the fields' own default texts, and a named member replaces just that one.
    // A leading $ marks hexadecimal: $FFFFFE is 16777214, one below the colour count 16777215.
    return {
        // The last four depend on the last bits of the accumulated coordinates: with coordinates
        // multiplied out from the column and row they become 0xFFC2925C, 0xFFCCD89C, 0xFFFFE5AA and
        // 0xFF7B9D32.
        {"mandelbrot stored fields", Mandelbrot({}), View::Mandelbrot, 500, 608,
         {{0, 0, 0xFF21B682}, {232, 200, 0xFFFFE5AA}, {0, 504, 0xFF94040A}, {141, 585, 0xFFFFE5AA},
          {326, 93, 0xFFAD6178}, {483, 553, 0xFF7B4B00}},
         std::nullopt},
        {"mandelbrot fallbacks", Mandelbrot(kMandelbrotUnreadable), View::Mandelbrot, 500, 608,
         {{0, 0, 0xFF002240}}, std::nullopt},
        {"mandelbrot adder equal to the colour count", Mandelbrot({.adderEd = "16777215"}),
         View::Mandelbrot, 50, 30, {}, 0xFF000000},
        {"mandelbrot adder one below the colour count", Mandelbrot({.adderEd = "$FFFFFE"}),
         View::Mandelbrot, 50, 30, {}, 0xFFFFFFFE},
        {"mandelbrot adder -1", Mandelbrot({.adderEd = "-1"}), View::Mandelbrot, 50, 30, {},
         0xFF0000FF},
        {"julia stored fields", Julia({}), View::Julia, 600, 789,
         {{0, 0, 0xFFFFFFFE}, {300, 300, 0xFF9B75D5}}, std::nullopt},
        {"julia n 0", Julia({.N = "0"}), View::Julia, 600, 789, {}, 0xFF000001},
        {"julia adder at least n", Julia({.Jaddered = "48"}), View::Julia, 600, 789, {{0, 0, 0xFFAE147B}},
         std::nullopt},
        {"julia constant beyond the 64-bit range", Julia({.P = "1e300", .N = "2"}), View::Julia, 600, 789,
         {{300, 300, 0xFFFF8001}}, std::nullopt},
        {"dragon stored fields", Dragon({}), View::Dragon, 600, 600,
         {{0, 0, 0xFFFFFFFF}, {300, 300, 0xFF371D3A}}, std::nullopt},
    };
}

class KnownPixelsWithEachKernel : public WithEachKernel {};

TEST_P(KnownPixelsWithEachKernel, EachViewDrawsItsKnownValues)
{
    for (const KnownPicture& picture : KnownPictures()) {
        SCOPED_TRACE(picture.name);
        // A new host for each picture starts with bitmaps full of kUntouched, whose top byte is
        // 0x12. The expected values all have 0xFF there, so a pixel that was never drawn cannot
        // pass.
        TestHost host(picture.width, picture.height, GetParam());
        picture.draw(host);
        const MemoryTarget& bitmap = host.Bitmap(picture.view);
        for (const KnownPixel& pixel : picture.pixels)
            EXPECT_EQ(bitmap.Pixel(pixel.x, pixel.y), pixel.argb) << "pixel (" << pixel.x << ", " << pixel.y << ")";
        if (picture.everyPixel) {
            // The assertion leaves the test at the first wrong pixel; a 600 by 789 picture could
            // otherwise report 473400 failures.
            for (uint32_t argb : bitmap.Pixels())
                ASSERT_EQ(argb, *picture.everyPixel);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KnownPixelsWithEachKernel, testing::ValuesIn(kAllKernels), KernelTestName);

TEST(KnownPixels, UnreadableFieldsTakeTheirFallbacks)
{
    // The same parameters go through all three readings, so a fallback must replace what the
    // previous view left: the adder goes from 4384 to 1 and back to 4384.
    DrawParameters params;
    ReadMandelbrotFields(kMandelbrotUnreadable, params);
    EXPECT_EQ(params.xmin, -2.0);
    EXPECT_EQ(params.xmax, 1.2);
    EXPECT_EQ(params.ymin, -1.2);
    EXPECT_EQ(params.ymax, 1.2);
    EXPECT_EQ(params.adder, 4384u);

    // Exponent form is not taken for a whole number: 1e3 gives the fallback, not 1000.
    ReadJuliaFields({"x", "", "-", "1e3"}, params);
    EXPECT_EQ(params.p, -1.258842);
    EXPECT_EQ(params.q, 0.06533);
    EXPECT_EQ(params.n, 48u);
    EXPECT_EQ(params.adder, 1u);

    ReadDragonFields({".-", "1e", "$"}, params);
    EXPECT_EQ(params.p, -2.0);
    EXPECT_EQ(params.q, 1.2);
    EXPECT_EQ(params.adder, 4384u);
}

// A drawing writes its view's presets into the parameters it is given, as the window's DrawParams.
TEST(KnownPixels, PresetsOverwriteTheParametersDrawnWith)
{
    TestHost host(8, 8);
    ReadMandelbrotFields({}, host.params);
    host.Draw(View::Julia);
    EXPECT_EQ(host.params.xmin, -1.8);
    EXPECT_EQ(host.params.ymax, 1.2);
    // This drawing starts from the parameters the Julia drawing left, so its own window and count
    // have to replace them.
    host.Draw(View::Dragon);
    EXPECT_EQ(host.params.xmax, 1.4);
    EXPECT_EQ(host.params.ymin, -0.8);
    EXPECT_EQ(host.params.n, 16777215u);
}

} // namespace
