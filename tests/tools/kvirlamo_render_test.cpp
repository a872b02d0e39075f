// Tests of the headless renderer as a user runs it: the PNG it writes, where it writes it, and its errors.
#include "tests/fractal/frame/test_host.h"

#include "fractal/fields/field_texts.h"
#include "fractal/frame/progressive_frame.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Starts the renderer program as a child process and judges it from outside: by its exit code, its
// two output streams and the files it leaves. Each test has a temporary folder of its own, and
// RunRenderer is the one way to the program. Successful pictures are compared with a frame drawn
// in this process, with known pixels, or with a regular file that the renderer itself wrote.
// Failures go through one shared check of a single error line, mostly followed by a look at the
// folder for stray files. The constant bounds each wait separately, so a test that waits for two
// processes can take twice as long.
constexpr int kWaitMilliseconds = 120000;

struct RenderRun {
    int exitCode;
    QString standardError;
    QByteArray standardOutput;
};

// Runs the renderer; `inChild` runs in its process just before it starts.
RenderRun RunRenderer(const QStringList& arguments, const std::function<void()>& inChild = {})
{
    QProcess process;
    // The modifier must be set before start(), because it runs in the child between fork and exec;
    // what it changes there does not touch the test process.
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(QStringLiteral(KVIRLAMO_RENDER_PATH), arguments);
    // A timeout is recorded as a failure but does not leave the function, so the caller still gets
    // a result.
    EXPECT_TRUE(process.waitForFinished(kWaitMilliseconds));
    // The streams stay separate, and standard output stays raw bytes because it may carry a PNG,
    // which decoding as UTF-8 would damage.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()), process.readAllStandardOutput()};
}

// Colour type and bit depth from the PNG header: 2 and 8 for 8-bit RGB.
std::pair<int, int> PngColorTypeAndDepth(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // The signature takes 8 bytes, the IHDR chunk's length and type 8, width and height 8; so the
    // bit depth is byte 24 and the colour type byte 25, and 26 bytes are enough.
    const QByteArray header = file.read(26);
    return {int(uchar(header[25])), int(uchar(header[24]))};
}

// The kind of file at the path (S_IFREG, S_IFIFO, ...), without following a link; 0 when there is none.
mode_t FileType(const QString& path)
{
    struct stat status {};
    // The mask drops the permission bits, so a regular file of mode 0644 gives plain S_IFREG and
    // callers can compare for equality.
    return lstat(path.toLocal8Bit().constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

void ExpectOneErrorLine(const RenderRun& run, const std::string& what)
{
    // These are EXPECTs, so a caller's loop over many wrong calls goes on after a failure and
    // reports the others too.
    EXPECT_EQ(run.exitCode, 2) << what;
    EXPECT_TRUE(run.standardError.startsWith("kvirlamo-render: ")) << run.standardError.toStdString();
    EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.toStdString();
}

// The sides differ, so swapped width and height would show. Tests append their own -o to this
// list.
const QStringList kSmallJulia{"julia", "--size", "61x47"};

// Files() asks for QDir::System as well, since without it FIFOs and devices would be left out of
// the list. The list comes sorted by name, which the comparisons with several names rely on.
class Renderer : public ::testing::Test {
protected:
    QString OutputPath(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Every file in the folder, hidden ones too.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // The small Julia picture as the renderer writes it into a regular file.
    QImage ExpectedJulia()
    {
        const QString path = OutputPath("expected.png");
        EXPECT_EQ(RunRenderer(kSmallJulia + QStringList{"-o", path}).exitCode, 0);
        const QImage image(path);
        // The file lies in the folder under test, so it must go before the caller checks Files().
        // The image is already loaded by then.
        QFile::remove(path);
        return image;
    }
    // Makes a character device like the system's, where the tests run as root and may.
    bool MakeCharacterDevice(const QString& path, unsigned major, unsigned minor)
    {
        // Even root can be refused here, for instance in a container, so the result of mknod
        // counts too.
        return geteuid() == 0 && mknod(path.toLocal8Bit().constData(), S_IFCHR | 0666, makedev(major, minor)) == 0;
    }
    QTemporaryDir dir;
};

TEST_F(Renderer, WritesThePixelsTheFrameDraws)
{
    const QString path = OutputPath("julia.png");
    const RenderRun run = RunRenderer({"julia", "P=-0.123", "Q=0.745", "N=$40", "--size", "61x47", "-o", path});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.isEmpty());
    EXPECT_EQ(PngColorTypeAndDepth(path), std::make_pair(2, 8));

    TestHost host(61, 47);
    // The fields are read before DrawJulia, which is not given them. The command line above names
    // only three of the four, so the pixels agree only if the renderer's own value for the last
    // one gives the same picture.
    ReadJuliaFields({"-0.123", "0.745", "$40", "01"});
    DrawJulia(host);
    const QImage image(path);
    // The size is asserted first, so that the loop stays inside the image. The loop asserts too
    // and stops at the first wrong pixel instead of reporting up to 61 * 47 = 2867.
    ASSERT_EQ(image.size(), QSize(61, 47));
    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 61; ++x)
            ASSERT_EQ(image.pixel(x, y), host.Bitmap(View::Julia).Pixel(uint32_t(x), uint32_t(y)))
                << "pixel (" << x << ", " << y << ")";
    EXPECT_EQ(Files(), QStringList{"julia.png"});
}

TEST_F(Renderer, DrawsTheStoredFieldsAtTheStoredSizeByDefault)
{
    const QString path = OutputPath("m.png");
    const RenderRun run = RunRenderer({"mandelbrot", "--time", "-o", path});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(QRegularExpression("^drawn in \\d+\\.\\d ms\n$").match(run.standardError).hasMatch())
        << run.standardError.toStdString();
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(500, 608));
    // QImage::pixel gives alpha, red, green, blue from the top byte down: here opaque, red 0x21,
    // green 0xB6, blue 0x82.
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
    // The calls of 100000 characters check that an argument is not echoed whole into the message;
    // Linux accepts a single argument of that length, as its limit is 128 KiB.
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
        {"mandelbrot", "-o", dir.path()},
        {"mandelbrot" + QString(100000, 'x'), "-o", path},
        {"mandelbrot", "--colour" + QString(100000, 'x'), "-o", path},
        {"mandelbrot", "--size", QString(100000, '9') + "x5", "-o", path},
        {"mandelbrot", QString(100000, 'X') + "=1", "-o", path},
        {"mandelbrot", "--kernel", QString(100000, 'k'), "-o", path},
        {"mandelbrot", "-o", dir.filePath(QString(100000, 'd') + "/out.png")},
    };
    for (const QStringList& arguments : wrongCalls) {
        // Only the start of the call goes into the test's own messages, for the same long
        // arguments.
        const std::string call = arguments.join(' ').left(80).toStdString();
        const RenderRun run = RunRenderer(arguments);
        ExpectOneErrorLine(run, call);
        EXPECT_LT(run.standardError.size(), 300) << call;
        // All calls share one folder, so a file left by one call makes the later ones fail as
        // well.
        EXPECT_TRUE(Files().isEmpty()) << call;
    }
}

TEST_F(Renderer, ShowsItsHelpAndVersion)
{
    const RenderRun help = RunRenderer({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.standardError.isEmpty());
    const QString text = QString::fromUtf8(help.standardOutput);
    EXPECT_TRUE(text.startsWith("usage: kvirlamo-render ")) << text.toStdString();
    for (const char* word : {"mandelbrot", "julia", "dragon", "X0=", "adderEd=", "Jaddered=", "Pd=", "Daddered=",
                             "-o FILE", "--size WxH", "--time", "--kernel NAME", "--version", "Example:"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
    // Help wins even after a size that would be an error by itself.
    EXPECT_EQ(RunRenderer({"dragon", "--size", "nonsense", "--help"}).standardOutput, help.standardOutput);

    const RenderRun version = RunRenderer({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardOutput, QByteArray("kvirlamo-render " KVIRLAMO_VERSION "\n"));
}

TEST_F(Renderer, WritesThePictureToStandardOutput)
{
    const RenderRun run = RunRenderer(kSmallJulia + QStringList{"-o", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(QImage::fromData(run.standardOutput, "PNG"), ExpectedJulia());
    // ExpectedJulia has removed its own file by now, so anything listed here came from the run to
    // standard output.
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(Renderer, WritesIntoAFifoForItsReader)
{
    const QString fifo = OutputPath("fifo");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QProcess reader;
    // The reader starts first because opening a FIFO for writing blocks until someone opens it for
    // reading.
    reader.start("cat", {fifo});
    ASSERT_TRUE(reader.waitForStarted());
    const RenderRun run = RunRenderer(kSmallJulia + QStringList{"-o", fifo});
    // The outcome is kept rather than asserted, so that a reader still waiting is killed before an
    // ASSERT leaves the test. If the renderer put a regular file in the FIFO's place, cat would
    // wait for a writer that never comes.
    const bool readerDone = reader.waitForFinished(kWaitMilliseconds);
    if (!readerDone)
        reader.kill();
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    ASSERT_TRUE(readerDone) << "the renderer never wrote into the FIFO";
    EXPECT_EQ(QImage::fromData(reader.readAllStandardOutput(), "PNG"), ExpectedJulia());
    EXPECT_EQ(FileType(fifo), S_IFIFO);
    EXPECT_EQ(Files(), QStringList{"fifo"});
}

TEST_F(Renderer, WritesIntoACharacterDeviceAndReportsItsFailureInOneLine)
{
    const QString null = OutputPath("null");
    const QString full = OutputPath("full");
    // On Linux these numbers are the null device, which swallows everything, and the full device,
    // where each write fails for lack of space.
    if (!MakeCharacterDevice(null, 1, 3) || !MakeCharacterDevice(full, 1, 7))
        GTEST_SKIP() << "making a device needs root";
    const RenderRun run = RunRenderer(kSmallJulia + QStringList{"-o", null});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // The path must still be the device, not a regular file moved over it.
    EXPECT_EQ(FileType(null), S_IFCHR);

    const RenderRun failed = RunRenderer(kSmallJulia + QStringList{"-o", full});
    ExpectOneErrorLine(failed, "a full device");
    EXPECT_TRUE(failed.standardError.contains("No space left on device")) << failed.standardError.toStdString();
    EXPECT_EQ(FileType(full), S_IFCHR);
    EXPECT_EQ(Files(), (QStringList{"full", "null"}));
}

TEST_F(Renderer, FollowsASymbolicLinkToItsTarget)
{
    for (const bool targetExists : {false, true}) {
        const QString target = OutputPath("target.png");
        const QString link = OutputPath("link.png");
        if (targetExists) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("earlier");
        }
        // The target is relative, so it is resolved from the link's folder, not from the
        // renderer's working directory. In the first round the link dangles.
        ASSERT_TRUE(QFile::link("target.png", link));
        const RenderRun run = RunRenderer(kSmallJulia + QStringList{"-o", link});
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_EQ(FileType(link), S_IFLNK) << targetExists;
        EXPECT_EQ(QImage(target, "PNG"), ExpectedJulia()) << targetExists;
        EXPECT_EQ(Files(), (QStringList{"link.png", "target.png"}));
        // Both must go before the next round, as QFile::link fails when the name is taken.
        QFile::remove(link);
        QFile::remove(target);
    }
}

TEST_F(Renderer, AFailedWriteKeepsTheEarlierFileAndLeavesNoOtherInOneLine)
{
    const QString path = OutputPath("kept.png");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    // The picture must come out larger than 4096 bytes for the limit to be met.
    const RenderRun run = RunRenderer({"julia", "--size", "400x400", "-o", path}, [] {
        // Files may grow to 4 KB only, and a write past that fails instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit and the ignored signal both survive exec. Standard error is a pipe, which the
        // file size limit does not touch, so the message still gets out.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    ExpectOneErrorLine(run, "a file past its size limit");
    EXPECT_TRUE(run.standardError.contains("File too large")) << run.standardError.toStdString();
    EXPECT_EQ(Files(), QStringList{"kept.png"});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier"));
}

TEST_F(Renderer, EveryKernelWritesTheSamePicture)
{
    // 83 = 10 * 8 + 3, so a kernel taking 2, 4 or 8 pixels of a row at once is left with a
    // remainder.
    const QStringList picture{"dragon", "Daddered=9999", "--size", "83x67"};
    const RenderRun reference = RunRenderer(picture + QStringList{"--kernel", "scalar", "-o", OutputPath("scalar.png")});
    ASSERT_EQ(reference.exitCode, 0) << reference.standardError.toStdString();
    const QImage expected(OutputPath("scalar.png"));
    ASSERT_EQ(expected.size(), QSize(83, 67));
    for (const char* kernel : {"baseline", "sse2", "avx2", "avx512", "neon"}) {
        const QString path = OutputPath(kernel);
        const RenderRun run = RunRenderer(picture + QStringList{"--kernel", kernel, "-o", path});
        // Both conditions are needed: any other error of a kernel must fail the test, not skip it.
        if (run.exitCode == 2 && run.standardError.contains("cannot run"))
            continue; // a processor without these instructions
        ASSERT_EQ(run.exitCode, 0) << kernel << ": " << run.standardError.toStdString();
        // The files are named after the kernels, without an extension, so the format is given.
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
    // Here the arguments are refused, Pd being no field of this view, whereas the size limit test
    // fails during the writing.
    EXPECT_EQ(RunRenderer({"julia", "Pd=1", "-o", path}).exitCode, 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier"));
}

} // namespace
