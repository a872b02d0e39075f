// Tests of drawing a picture in bands: every pixel is the one the window's frame draws for the whole
// picture, whatever the bands, in all three views, a Mandelbrot window whose accumulated coordinates
// differ from multiplied ones included.
#include "renderer/picture/band_drawing.h"

#include "tests/fractal/frame/test_host.h"


#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const DrawParameters kStoredMandelbrot{-0.745464, -0.745388, 0.112967, 0.113030, 0.0, 0.0, 0, 21042};
const DrawParameters kJulia{0.0, 0.0, 0.0, 0.0, 0.318623, 0.429799, 48, 1};
const DrawParameters kDragon{0.0, 0.0, 0.0, 0.0, 1.646009, 0.967049, 0, 61699};

// The picture as the window's frame draws it, whole.
MemoryTarget FramePicture(View view, const DrawParameters& params, uint32_t width, uint32_t height)
{
    TestHost host(width, height);
    host.params = params;
    host.Draw(view);
    return host.Bitmap(view);
}

// The rows drawn in bands into a PNG, read back.
QImage BandedPicture(const DrawingSetup& whole, RowRange rows, uint32_t bandRows, BandsDrawn* drawn = nullptr)
{
    std::vector<uint8_t> file;
    PngStream stream(
        [&](const uint8_t* bytes, size_t size) {
            file.insert(file.end(), bytes, bytes + size);
            return true;
        },
        whole.width, rows.count, {}, StreamEnd::Whole, 2);
    int waits = 0;
    DrawingWorkers workers(UsableProcessors(), BestKernel());
    const BandsDrawn result = DrawInBands(whole, rows, bandRows, stream, workers, [&] { ++waits; });
    EXPECT_TRUE(result.handedOver);
    EXPECT_TRUE(stream.Finish());
    if (drawn)
        *drawn = result;
    return QImage::fromData(file.data(), int(file.size()), "PNG");
}

void ExpectRowsOf(const QImage& banded, const MemoryTarget& whole, RowRange rows)
{
    ASSERT_EQ(banded.size(), QSize(int(whole.Width()), int(rows.count)));
    for (uint32_t y = 0; y < rows.count; ++y)
        for (uint32_t x = 0; x < whole.Width(); ++x)
            ASSERT_EQ(banded.pixel(int(x), int(y)), whole.Pixel(x, rows.first + y))
                << "pixel (" << x << ", " << rows.first + y << ")";
}

struct Case {
    const char* name;
    View view;
    DrawParameters params;
};

void PrintTo(const Case& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class BandDrawing : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Views, BandDrawing,
                         ::testing::Values(Case{"StoredMandelbrotWindow", View::Mandelbrot, kStoredMandelbrot},
                                           Case{"Julia", View::Julia, kJulia}, Case{"Dragon", View::Dragon, kDragon}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(BandDrawing, BandsOfAnyHeightAndPartsGiveTheWholePicturesPixels)
{
    const auto& [name, view, params] = GetParam();
    const uint32_t width = 123;
    const uint32_t height = 151;
    const MemoryTarget whole = FramePicture(view, params, width, height);
    DrawParameters preset = params;
    ApplyPresets(view, preset);
    const DrawingSetup setup = PrepareDrawing(view, preset, width, height);

    for (const uint32_t bandRows : {1u, 7u, 64u, height})
        ExpectRowsOf(BandedPicture(setup, {0, height}, bandRows), whole, {0, height});
    for (const RowRange part : {RowRange{0, 50}, RowRange{50, 50}, RowRange{100, 51}, RowRange{149, 2}})
        ExpectRowsOf(BandedPicture(setup, part, 13), whole, part);
}

// Multiplying the row number by the step would give other rows than the window's accumulated ones
// here, and other colours: the bands must take the whole picture's rows.
TEST(BandDrawing, TheMandelbrotWindowsAccumulatedRowsDifferFromMultipliedOnes)
{
    DrawParameters preset = kStoredMandelbrot;
    ApplyPresets(View::Mandelbrot, preset);
    const DrawingSetup setup = PrepareDrawing(View::Mandelbrot, preset, 123, 151);
    const double dy = (preset.ymax - preset.ymin) / 151.0;
    int differing = 0;
    for (uint32_t row = 0; row < 151; ++row)
        differing += setup.rowY[row] != preset.ymax - double(row) * dy;
    EXPECT_GT(differing, 20);
}

TEST(BandDrawing, SaysWhenEveryPixelHasOneColour)
{
    DrawParameters flat = kStoredMandelbrot;
    flat.adder = 16777215; // no step at all: every pixel black
    ApplyPresets(View::Mandelbrot, flat);
    BandsDrawn drawn;
    BandedPicture(PrepareDrawing(View::Mandelbrot, flat, 40, 30), {0, 30}, 7, &drawn);
    EXPECT_EQ(drawn.onlyColor, 0u);

    DrawParameters stored = kStoredMandelbrot;
    ApplyPresets(View::Mandelbrot, stored);
    BandedPicture(PrepareDrawing(View::Mandelbrot, stored, 40, 30), {0, 30}, 7, &drawn);
    EXPECT_FALSE(drawn.onlyColor);
}

} // namespace
