// Tests of the headless renderer as a user runs it: the PNG it writes and its errors.
#include "tests/fractal/test_host.h"

#include "fractal/field_texts.h"
#include "fractal/progressive_frame.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct RenderRun {
    int exitCode;
    QString standardError;
};

RenderRun RunRenderer(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(KVIRLAMO_RENDER_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

// Colour type and bit depth from the PNG header: 6 and 8 for 8-bit RGBA.
std::pair<int, int> PngColorTypeAndDepth(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(26);
    return {int(uchar(header[25])), int(uchar(header[24]))};
}

class Renderer : public ::testing::Test {
protected:
    QString OutputPath(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(Renderer, WritesThePixelsTheFrameDraws)
{
    const QString path = OutputPath("julia.png");
    const RenderRun run = RunRenderer({"julia", "P=-0.123", "Q=0.745", "N=$40", "--size", "61x47", "-o", path});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.isEmpty());
    EXPECT_EQ(PngColorTypeAndDepth(path), std::make_pair(6, 8));

    TestHost host(61, 47);
    ReadJuliaFields({"-0.123", "0.745", "$40", "01"});
    DrawJulia(host);
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(61, 47));
    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 61; ++x)
            ASSERT_EQ(image.pixel(x, y), host.Bitmap(View::Julia).Pixel(uint32_t(x), uint32_t(y)))
                << "pixel (" << x << ", " << y << ")";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"julia.png"});
}

TEST_F(Renderer, DrawsTheStoredFieldsAtTheStoredSizeByDefault)
{
    const QString path = OutputPath("m.png");
    const RenderRun run = RunRenderer({"mandelbrot", "--time", "-o", path});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(QRegularExpression("^drawn in \\d+ ms\n$").match(run.standardError).hasMatch())
        << run.standardError.toStdString();
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(500, 608));
    EXPECT_EQ(image.pixel(0, 0), 0xFF21B682u);
    EXPECT_EQ(image.pixel(232, 200), 0xFFFFE5AAu);
}

// A kernel of another processor family, which this processor lacks.
#if defined(__aarch64__)
const char* const kLackedKernel = "avx2";
#else
const char* const kLackedKernel = "neon";
#endif

TEST_F(Renderer, RejectsWrongArgumentsWithOneLineAndNoFile)
{
    const QString path = OutputPath("out.png");
    const QStringList wrongCalls[] = {
        {},
        {"mandelbrot"},
        {"buddhabrot", "-o", path},
        {"julia", "X0=1", "-o", path},
        {"dragon", "P=1", "-o", path},
        {"mandelbrot", "--size", "0x5", "-o", path},
        {"mandelbrot", "--size", "12", "-o", path},
        {"mandelbrot", "--size", "5x", "-o", path},
        {"mandelbrot", "--size", "99999x5", "-o", path},
        {"mandelbrot", "--colour", "-o", path},
        {"mandelbrot", "--kernel", "sse9", "-o", path},
        {"mandelbrot", "--kernel", kLackedKernel, "-o", path},
        {"mandelbrot", "-o"},
        {"mandelbrot", "-o", dir.filePath("missing/out.png")},
    };
    for (const QStringList& arguments : wrongCalls) {
        const RenderRun run = RunRenderer(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.standardError.startsWith("kvirlamo-render: ")) << run.standardError.toStdString();
        EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.toStdString();
        EXPECT_TRUE(QDir(dir.path()).isEmpty()) << arguments.join(' ').toStdString();
    }
}

TEST_F(Renderer, EveryKernelWritesTheSamePicture)
{
    const QStringList picture{"dragon", "Daddered=9999", "--size", "83x67"};
    const RenderRun reference = RunRenderer(picture + QStringList{"--kernel", "scalar", "-o", OutputPath("scalar.png")});
    ASSERT_EQ(reference.exitCode, 0) << reference.standardError.toStdString();
    const QImage expected(OutputPath("scalar.png"));
    ASSERT_EQ(expected.size(), QSize(83, 67));
    for (const char* kernel : {"baseline", "sse2", "avx2", "avx512", "neon"}) {
        const QString path = OutputPath(kernel);
        const RenderRun run = RunRenderer(picture + QStringList{"--kernel", kernel, "-o", path});
        if (run.exitCode == 2 && run.standardError.contains("cannot run"))
            continue; // a processor without these instructions
        ASSERT_EQ(run.exitCode, 0) << kernel << ": " << run.standardError.toStdString();
        EXPECT_EQ(QImage(path, "PNG"), expected) << kernel;
    }
}

TEST_F(Renderer, LeavesAnEarlierPictureAloneOnAnError)
{
    const QString path = OutputPath("kept.png");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    EXPECT_EQ(RunRenderer({"julia", "Pd=1", "-o", path}).exitCode, 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier"));
}

} // namespace
