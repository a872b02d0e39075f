// Deep Mandelbrot pictures as the renderer draws them: the deep picture's pixels, its parts, its line on
// standard error, and where the deep drawing takes over from the doubles.
#include "tests/fractal/frame/test_host.h"

#include "fractal/deep/deep_picture.h"
#include "fractal/fields/field_reading.h"

#include "tests/renderer/renderer_process.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// 1e-30 wide, beside a spiral's centre (a Misiurewicz point near -0.7757 + 0.1365i).
const MandelbrotFields kSpiral{"-0.775683768009053797469483503935117645728247",
                               "-0.775683768009053797469483503934117645728247",
                               "0.136467368294690124733274409617582785197772",
                               "0.136467368294690124733274409618182785197772", "2000"};
// 40 by 24 has the same 5 to 3 shape as the spiral's window, 1e-30 wide and 6e-31 high, so its
// pixels are square. A change to one needs the other changed with it.
constexpr PictureSize kSize{40, 24};

// The fields travel as text and never pass through a double: the spiral's edges first differ in
// their 30th decimal, so as doubles both would be the same number. The output is left out, and
// each caller appends its own -o, or --part and -o.
QStringList Arguments(const MandelbrotFields& fields, PictureSize size)
{
    return {"mandelbrot", QString::fromStdString("X0=" + fields.X0), QString::fromStdString("X1=" + fields.X1),
            QString::fromStdString("Y0=" + fields.Y0), QString::fromStdString("Y1=" + fields.Y1),
            QString::fromStdString("adderEd=" + fields.adderEd), "--size",
            QString("%1x%2").arg(size.width).arg(size.height)};
}

// Each test runs on a fixture object of its own, so its files lie in a fresh folder that is
// deleted when the test ends.
class DeepRender : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(DeepRender, DrawsTheDeepPicturesPixelsAndSaysSoInOneLine)
{
    const QString path = Path("deep.png");
    const RenderRun run = RunRenderer(Arguments(kSpiral, kSize) + QStringList{"-o", path});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.startsWith("kvirlamo-render: drawing deep: 1e-30 wide, "))
        << run.standardError.toStdString();
    // One line break in all, so the notice is not repeated for each row or pixel.
    EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.toStdString();

    // std::get throws if the reading gave anything but a window, which fails the test before a
    // pixel is drawn.
    DeepPicture picture(std::get<DeepWindow>(ReadDeepWindow(kSpiral, kSize)));
    std::vector<uint32_t> colors(size_t(kSize.width) * kSize.height);
    picture.DrawRows(0, kSize.height, colors.data(), 1);
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(kSize.width, kSize.height));
    // The drawn colours get an opaque alpha byte before the comparison, since QImage::pixel
    // returns alpha too. The buffer runs row by row: pixel (3, 2) is entry 2 * 40 + 3 = 83.
    for (uint32_t y = 0; y < kSize.height; ++y)
        for (uint32_t x = 0; x < kSize.width; ++x)
            ASSERT_EQ(image.pixel(int(x), int(y)), 0xFF000000 | colors[y * kSize.width + x]) << x << ", " << y;
}

TEST_F(DeepRender, PartsJoinedGiveTheWholePicture)
{
    const QString whole = Path("whole.png");
    ASSERT_EQ(RunRenderer(Arguments(kSpiral, kSize) + QStringList{"-o", whole}).exitCode, 0);
    QStringList parts;
    for (const char* part : {"0/3", "1/3", "2/3"}) {
        // The list's size is read before the new name is appended, so the names are part0.png,
        // part1.png and part2.png, and parts.back() below is the name just made.
        parts << Path(qPrintable(QString("part%1.png").arg(parts.size())));
        const RenderRun run = RunRenderer(Arguments(kSpiral, kSize) + QStringList{"--part", part, "-o", parts.back()});
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    }
    const QString joined = Path("joined.png");
    const RenderRun join = RunRenderer(QStringList{"join", "-o", joined} + parts);
    ASSERT_EQ(join.exitCode, 0) << join.standardError.toStdString();
    // This compares size and pixels, not the bytes of the two files.
    EXPECT_EQ(QImage(joined), QImage(whole));
}

// A window near the spiral whose column step is `ulps` units in the last place of its left edge.
MandelbrotFields WindowOfSteps(double ulps)
{
    // The unit is measured on the positive mirror of the edge: the next double towards 1, less the
    // edge itself. Between 0.5 and 1 that is 2^-53, about 1.1e-16.
    const double left = -0.775683768009054, ulp = std::nextafter(-left, 1.0) + left;
    char x1[64];
    // Seventeen significant digits bring back the same double, so the renderer reads exactly the
    // edge computed here. A step of one unit over 40 columns puts it 40 units, about 4.4e-15, to
    // the right.
    std::snprintf(x1, sizeof x1, "%.17g", left + ulps * ulp * kSize.width);
    // The first text must stay the same decimal as the left edge above, or the step is no longer
    // the one asked for. The rows keep a fixed step of about 8.75e-15.
    return {"-0.775683768009054", x1, "0.13646736829469", "0.1364673682949", "2000"};
}

TEST_F(DeepRender, AWindowJustAboveTheDeepLineIsTheFramesPictureBitForBit)
{
    const MandelbrotFields shallow = WindowOfSteps(kDeepStepUlps * 1.25);
    DrawParameters params;
    ReadMandelbrotFields(shallow, params);
    ApplyPresets(View::Mandelbrot, params);
    // Guards the premise: if this window counted as deep, the comparison with the frame's picture
    // would test the wrong drawing.
    ASSERT_FALSE(NeedsDeepDrawing(params, kSize));
    const QString path = Path("shallow.png");
    const RenderRun run = RunRenderer(Arguments(shallow, kSize) + QStringList{"-o", path});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.toStdString();

    TestHost host(kSize.width, kSize.height);
    ReadMandelbrotFields(shallow, host.params);
    host.Draw(View::Mandelbrot);
    const QImage image(path);
    for (uint32_t y = 0; y < kSize.height; ++y)
        for (uint32_t x = 0; x < kSize.width; ++x)
            ASSERT_EQ(image.pixel(int(x), int(y)), host.Bitmap(View::Mandelbrot).Pixel(x, y)) << x << ", " << y;

    // The same window with a step at three quarters of the limit must go the other way. Only the
    // notice is checked here, not the pixels.
    const RenderRun deep = RunRenderer(Arguments(WindowOfSteps(kDeepStepUlps * 0.75), kSize) +
                                       QStringList{"-o", Path("deep.png")});
    ASSERT_EQ(deep.exitCode, 0) << deep.standardError.toStdString();
    EXPECT_TRUE(deep.standardError.contains("drawing deep")) << deep.standardError.toStdString();
}

} // namespace
