// Tests of the headless renderer as a user runs it: the PNG it writes, where it writes it, and its errors.
#include "tests/fractal/frame/test_host.h"

#include "fractal/engine/usable_processors.h"
#include "fractal/palettes/palette.h"
#include "fractal/rules/counter_depth.h"
#include "fractal/rules/pixel_rules.h"
#include "fractal/fields/field_texts.h"
#include "fractal/frame/progressive_frame.h"

#include "tests/renderer/renderer_process.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sched.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

// Colour type and bit depth from the PNG header: 2 and 8 for 8-bit RGB.
std::pair<int, int> PngColorTypeAndDepth(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // A PNG opens with an 8-byte signature, then the header chunk's length and type (4 bytes
    // each), then width and height (4 each). That puts the bit depth at byte 24 and the colour
    // type at byte 25, so 26 bytes are enough.
    const QByteArray header = file.read(26);
    return {int(uchar(header[25])), int(uchar(header[24]))};
}

// The kind of file at the path (S_IFREG, S_IFIFO, ...), without following a link; 0 when there is none.
mode_t FileType(const QString& path)
{
    struct stat status {};
    // The mask drops the permission bits, so the result compares directly with S_IFIFO, S_IFCHR or
    // S_IFLNK.
    return lstat(path.toLocal8Bit().constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// It holds no -o, so a test adds its own output before running it.
const QStringList kSmallJulia{"julia", "--size", "61x47"};
// These bytes are no PNG, so a file left as it was cannot be mistaken for a new picture.
const QByteArray kEarlier("earlier");

// GoogleTest makes a new fixture object for each test, and with it a new temporary folder. That is
// why tests can compare Files() with an exact list, and a stray temporary file shows up as a
// failure.
class Renderer : public ::testing::Test {
protected:
    QString OutputPath(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Every file in the folder, hidden ones too.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // The small Julia picture as the renderer writes it into a regular file.
    QImage ExpectedJulia()
    {
        const QString path = OutputPath("expected.png");
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a function that returns a QImage.
        EXPECT_EQ(RunRenderer(kSmallJulia + QStringList{"-o", path}).exitCode, 0);
        const QImage image(path);
        // The image is already decoded into memory, and the file must go, or it would appear in
        // the exact file lists that callers compare afterwards.
        QFile::remove(path);
        return image;
    }
    // A file written before the renderer runs, which a failed run must leave as it is.
    static bool WriteEarlierFile(const QString& path)
    {
        QFile file(path);
        // A short write counts as failure. The file is closed, and so flushed, when it leaves
        // scope, before the caller starts the renderer.
        return file.open(QIODevice::WriteOnly) && file.write(kEarlier) == kEarlier.size();
    }
    // Returns an AssertionResult instead of a bool so that a failed EXPECT_TRUE prints whether the
    // file is gone or has other contents.
    static testing::AssertionResult HoldsTheEarlierFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return testing::AssertionFailure() << "no file " << path.toStdString();
        const QByteArray contents = file.readAll();
        if (contents != kEarlier)
            return testing::AssertionFailure() << "the file holds " << contents.size() << " other bytes";
        return testing::AssertionSuccess();
    }
    // Makes a character device like the system's, where the tests run as root and may.
    bool MakeCharacterDevice(const QString& path, unsigned major, unsigned minor)
    {
        // mknod can be refused even to root, for example in a container, so its result counts too
        // and the caller skips its test on false.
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
    // The reference spells out the fourth field as 01, while the run leaves it out, so the two
    // agree only if that is also the renderer's default.
    ReadJuliaFields({"-0.123", "0.745", "$40", "01"}, host.params);
    host.Draw(View::Julia);
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(61, 47));
    // QImage::pixel gives an opaque 0xFFRRGGBB for an RGB picture, so the bitmap's pixels must
    // carry the alpha byte 0xFF as well to compare equal.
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
    // The time goes to standard error, and the pattern covers the whole text, so another message
    // beside it fails the test. The optional s allows for a machine with one thread.
    EXPECT_TRUE(QRegularExpression("^drawn in \\d+\\.\\d ms by \\d+ threads?\n$").match(run.standardError).hasMatch())
        << run.standardError.toStdString();
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(500, 608));
    // The values are 0xAARRGGBB: here red 0x21, green 0xB6, blue 0x82. Being fixed numbers, they
    // also catch a change in the drawing code itself, which a comparison with a second drawing by
    // the same code would miss.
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
    // Where -o is followed by --help, the word is taken as the output name and refused, not as a
    // call for help. The arguments of 100000 characters stay below the 128 KB that Linux allows
    // for a single argument with 4 KB pages; much longer ones would fail to start the program at
    // all.
    const QStringList wrongCalls[] = {
        {},
        {"mandelbrot"},
        {"buddhabrot", "-o", path},
        {"julia", "adderEd=1", "-o", path},
        {"julia", "X0=", "-o", path},
        {"dragon", "--frames", "3", "--to", "Y1=", "-o", path},
        {"mandelbrot", "--palette", "nope", "-o", path},
        {"mandelbrot", "--palette", "ultra:0", "-o", path},
        {"mandelbrot", "--palette", "ultra:65537", "-o", path},
        {"mandelbrot", "--palette", "ultra:x", "-o", path},
        {"julia", "--palette", "ultra", "-o", path},
        {"dragon", "--palette", "fire:8", "-o", path},
        {"mandelbrot", "--palette", "ultra", "--palette", "fire", "-o", path},
        {"dragon", "P=1", "-o", path},
        {"mandelbrot", "--size", "0x5", "-o", path},
        {"julia", "--size", "10x0", "-o", path},
        {"julia", "--size", "10x0", "--frames", "3", "--to", "P=1", "-o", path},
        {"mandelbrot", "X0=-2,5", "-o", path},
        {"mandelbrot", "-o", OutputPath("out.jpg")},
        {"mandelbrot", "-o", "--help"},
        {"mandelbrot", "--size", "12y", "-o", path},
        {"mandelbrot", "--size", "5x", "-o", path},
        {"mandelbrot", "--size", "1000001x5", "-o", path},
        {"mandelbrot", "--size=5x", "-o", path},
        {"mandelbrot", "-o", path, "-o", OutputPath("b.png")},
        {"mandelbrot", "X0", "-2", "-o", path},
        {"mandelbrot", "--part", "2/2", "-o", path},
        {"mandelbrot", "--threads", "0", "-o", path},
        {"join", "-o", path},
        {"join", "-o", path, OutputPath("none.png")},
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
        // Cut to 80 characters, since the label would otherwise repeat the 100000-character
        // arguments in a failure message.
        const std::string call = arguments.join(' ').left(80).toStdString();
        const RenderRun run = RunRenderer(arguments);
        ExpectOneErrorLine(run, call);
        // The bound is in bytes and holds for the huge arguments too, so an error has to shorten
        // what it quotes.
        EXPECT_LT(run.standardError.size(), 300) << call;
        // Nothing is removed between the calls, so a file left by one wrong call fails this check
        // for the later ones as well; the first call reported is the one to look at.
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
    // These are samples of the help text, not the whole of it, so its wording can change around
    // them; a renamed field or option has to be changed here too.
    for (const char* word : {"mandelbrot", "julia", "dragon", "X0=", "adderEd=", "Jaddered=", "Pd=", "Daddered=",
                             "left and right edges", "16777215 / adder", "-o FILE", "--size WIDTH[xHEIGHT]",
                             "--part K/N", "--threads N", "join -o FILE", "--time", "--kernel NAME", "--version",
                             "--frames N", "--to FIELD=TEXT", "-o PATTERN", "--only A-B", "--keep-existing",
                             "--list-frames", "Examples:"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
    // --help wins even after a size that would be refused by itself, and gives the same text as
    // --help alone.
    EXPECT_EQ(RunRenderer({"dragon", "--size", "nonsense", "--help"}).standardOutput, help.standardOutput);

    const RenderRun version = RunRenderer({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // KVIRLAMO_VERSION has to be a string literal, because it is joined to its neighbours by
    // placing them side by side.
    EXPECT_EQ(version.standardOutput, QByteArray("kvirlamo-render " KVIRLAMO_VERSION "\n"));
}

TEST_F(Renderer, WritesThePictureToStandardOutput)
{
    const RenderRun run = RunRenderer(kSmallJulia + QStringList{"-o", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // QImage's comparison covers size, format and pixels. ExpectedJulia writes and removes its own
    // file within this statement, so the folder is empty again for the check below.
    EXPECT_EQ(QImage::fromData(run.standardOutput, "PNG"), ExpectedJulia());
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(Renderer, WritesIntoAFifoForItsReader)
{
    const QString fifo = OutputPath("fifo");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QProcess reader;
    // The reader starts first, because a plain open of a FIFO for writing blocks until someone
    // opens it for reading.
    reader.start("cat", {fifo});
    ASSERT_TRUE(reader.waitForStarted());
    const RenderRun run = RunRenderer(kSmallJulia + QStringList{"-o", fifo});
    // cat ends when the last writer closes the FIFO. Had the renderer put a regular file in its
    // place, cat would wait on the old FIFO without end, hence the time limit.
    const bool readerDone = reader.waitForFinished(kWaitMilliseconds);
    if (!readerDone)
        reader.kill();
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    ASSERT_TRUE(readerDone) << "the renderer never wrote into the FIFO";
    EXPECT_EQ(QImage::fromData(reader.readAllStandardOutput(), "PNG"), ExpectedJulia());
    // A FIFO after the run shows that the renderer wrote into it and did not move a finished file
    // over it.
    EXPECT_EQ(FileType(fifo), S_IFIFO);
    EXPECT_EQ(Files(), QStringList{"fifo"});
}

TEST_F(Renderer, WritesIntoACharacterDeviceAndReportsItsFailureInOneLine)
{
    const QString null = OutputPath("null");
    const QString full = OutputPath("full");
    // On Linux, device 1,3 is the null device, which takes whatever is written, and 1,7 is the
    // full device, where writes fail for lack of space.
    if (!MakeCharacterDevice(null, 1, 3) || !MakeCharacterDevice(full, 1, 7))
        GTEST_SKIP() << "making a device needs root";
    const RenderRun run = RunRenderer(kSmallJulia + QStringList{"-o", null});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(FileType(null), S_IFCHR);

    const RenderRun failed = RunRenderer(kSmallJulia + QStringList{"-o", full});
    ExpectOneErrorLine(failed, "a full device");
    EXPECT_TRUE(failed.standardError.contains("No space left on device")) << failed.standardError.toStdString();
    EXPECT_EQ(FileType(full), S_IFCHR);
    // The System filter in Files() is what makes devices and FIFOs appear, and entryList sorts by
    // name, so "full" comes before "null".
    EXPECT_EQ(Files(), (QStringList{"full", "null"}));
}

TEST_F(Renderer, FollowsASymbolicLinkToItsTarget)
{
    // With false, the link dangles and the run has to create the target; with true, it has to
    // replace the target's contents.
    for (const bool targetExists : {false, true}) {
        const QString target = OutputPath("target.png");
        const QString link = OutputPath("link.png");
        if (targetExists) {
            ASSERT_TRUE(WriteEarlierFile(target));
        }
        // The link holds the relative name target.png, which counts from the link's own folder. A
        // renderer that took it from its working directory would write the picture elsewhere.
        ASSERT_TRUE(QFile::link("target.png", link));
        const RenderRun run = RunRenderer(kSmallJulia + QStringList{"-o", link});
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_EQ(FileType(link), S_IFLNK) << targetExists;
        EXPECT_EQ(QImage(target, "PNG"), ExpectedJulia()) << targetExists;
        EXPECT_EQ(Files(), (QStringList{"link.png", "target.png"}));
        // Both go before the next pass, since QFile::link does not replace an existing file.
        QFile::remove(link);
        QFile::remove(target);
    }
}

TEST_F(Renderer, AFailedWriteKeepsTheEarlierFileAndLeavesNoOtherInOneLine)
{
    const QString path = OutputPath("kept.png");
    ASSERT_TRUE(WriteEarlierFile(path));
    // The picture must need more than 4096 bytes as a PNG, or the limit would not be reached and
    // the run would succeed; a smaller size could break the test.
    const RenderRun run = RunRenderer({"julia", "--size", "400x400", "-o", path}, [] {
        // Files may grow to 4 KB only, and a write past that fails instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // A resource limit and an ignored signal both survive exec. Without the ignored SIGXFSZ,
        // the write past the limit would kill the process before it could report an error.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    ExpectOneErrorLine(run, "a file past its size limit");
    // This is the system's text for EFBIG, so the line has to give the cause of the failed write
    // and not merely that it failed.
    EXPECT_TRUE(run.standardError.contains("File too large")) << run.standardError.toStdString();
    EXPECT_EQ(Files(), QStringList{"kept.png"});
    EXPECT_TRUE(HoldsTheEarlierFile(path));
}

TEST_F(Renderer, EveryKernelWritesTheSamePicture)
{
    const QStringList picture{"dragon", "Daddered=9999", "--size", "83x67"};
    // The scalar kernel is the reference for the others, and the assert ends the test without it,
    // as there would be nothing to compare with.
    const RenderRun reference = RunRenderer(picture + QStringList{"--kernel", "scalar", "-o", OutputPath("scalar.png")});
    ASSERT_EQ(reference.exitCode, 0) << reference.standardError.toStdString();
    const QImage expected(OutputPath("scalar.png"));
    ASSERT_EQ(expected.size(), QSize(83, 67));
    for (const char* kernel : {"baseline", "sse2", "avx2", "avx512", "neon"}) {
        // qPrintable points into a temporary string that lives until the end of this statement; by
        // then OutputPath has built its own QString from it.
        const QString path = OutputPath(qPrintable(QString(kernel) + ".png"));
        const RenderRun run = RunRenderer(picture + QStringList{"--kernel", kernel, "-o", path});
        // Both the exit code and the text must match for a kernel to be skipped, so a crash or
        // another error in a supported kernel still fails below.
        if (run.exitCode == 2 && run.standardError.contains("cannot run"))
            continue; // a processor without these instructions
        ASSERT_EQ(run.exitCode, 0) << kernel << ": " << run.standardError.toStdString();
        EXPECT_EQ(QImage(path, "PNG"), expected) << kernel;
    }
}

TEST_F(Renderer, LeavesAnEarlierPictureAloneOnAnError)
{
    const QString path = OutputPath("kept.png");
    ASSERT_TRUE(WriteEarlierFile(path));
    // Pd belongs to the dragon, so the arguments themselves are refused with exit code 2. The
    // earlier file has to survive this as well as a failure during writing.
    EXPECT_EQ(RunRenderer({"julia", "Pd=1", "-o", path}).exitCode, 2);
    EXPECT_TRUE(HoldsTheEarlierFile(path));
}

// Runs `program` with the arguments; its exit code and standard output, -1 when it cannot start.
std::pair<int, QString> RunTool(const QString& program, const QStringList& arguments)
{
    const RenderRun run = RunProgram(program, arguments);
    return {run.exitCode, QString::fromUtf8(run.standardOutput)};
}

TEST_F(Renderer, PartsJoinedInAnyOrderGiveTheOneRunPictureAndPngcheckFindsBothValid)
{
    const QStringList picture{"mandelbrot", "X0=-2", "X1=1.2", "Y0=-1.2", "Y1=1.2", "adderEd=99999", "--size", "97"};
    const QString whole = OutputPath("whole.png");
    ASSERT_EQ(RunRenderer(picture + QStringList{"-o", whole}).exitCode, 0);
    const QImage expected(whole);
    // 72.75 rounds to 73 rows. As 73 is prime, the counts 2, 7 and 8 below cannot divide it
    // evenly, so the parts of one picture differ in height.
    ASSERT_EQ(expected.size(), QSize(97, 73)); // square pixels: 97 * 2.4 / 3.2
    for (const int count : {1, 2, 7, 8}) {
        QStringList parts;
        for (int index = count - 1; index >= 0; index -= 2) // odd ones from the end, then even ones
            parts << OutputPath(qPrintable(QString("p%1of%2.png").arg(index).arg(count)));
        // Starts at the parity the first loop left out, so each index occurs once: 8 parts go 7,
        // 5, 3, 1, 0, 2, 4, 6, and 7 parts go 6, 4, 2, 0, 1, 3, 5. One part gives just 0.
        for (int index = count % 2; index < count; index += 2)
            parts << OutputPath(qPrintable(QString("p%1of%2.png").arg(index).arg(count)));
        for (const QString& part : parts) {
            // Takes the index back out of the name: "p3of8.png" has the base name "p3of8", the
            // section after the p is "3of8", and what stands before "of" is "3".
            const QString index = QFileInfo(part).baseName().section('p', 1).section("of", 0, 0);
            const RenderRun run =
                RunRenderer(picture + QStringList{"--part", index + "/" + QString::number(count), "-o", part});
            ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
            // RunTool gives -1 when pngcheck cannot start, so a machine without it fails this test
            // and does not skip it.
            EXPECT_EQ(RunTool("pngcheck", {"-q", part}).first, 0) << part.toStdString();
        }
        const QString joined = OutputPath("joined.png");
        const RenderRun join = RunRenderer(QStringList{"join", "-o", joined} + parts);
        ASSERT_EQ(join.exitCode, 0) << join.standardError.toStdString();
        EXPECT_EQ(QImage(joined), expected) << count << " parts";
        const auto [checked, said] = RunTool("pngcheck", {joined, whole});
        EXPECT_EQ(checked, 0) << "pngcheck: " << said.toStdString();
        // Removed so that the next count cannot be compared with the picture joined here.
        QFile::remove(joined);
    }
}

TEST_F(Renderer, RecordsHowThePictureWasMadeInItsTextChunks)
{
    const QString whole = OutputPath("whole.png");
    const QString part = OutputPath("part.png");
    ASSERT_EQ(RunRenderer({"julia", "N=$40", "--size", "30", "-o", whole}).exitCode, 0);
    ASSERT_EQ(RunRenderer({"julia", "N=$40", "--size", "30", "--part", "1/3", "-o", part}).exitCode, 0);
    const QImage image(whole);
    EXPECT_EQ(image.text("Software"), "kvirlamo-render " KVIRLAMO_VERSION);
    // Fields that were not given are recorded with the values used, and the height is worked out
    // to 39. The field with a $ is quoted, since a shell would otherwise expand it if the line
    // were pasted.
    EXPECT_EQ(image.text("Kvirlamo picture"), "julia P=0.318623 Q=0.429799 'N=$40' Jaddered=01 --size 30x39");
    EXPECT_TRUE(image.text("Kvirlamo part").isEmpty());
    // The part records the size of the whole picture, not its own height; its rows stand in a text
    // of their own.
    EXPECT_EQ(QImage(part).text("Kvirlamo picture"), image.text("Kvirlamo picture"));
    // Parts count from 0 and the rows are inclusive: a third of 39 is 13 rows, so part 1 has rows
    // 13 to 25.
    EXPECT_EQ(QImage(part).text("Kvirlamo part"), "part 1/3: rows 13-25 of 39");
}

TEST_F(Renderer, AJoinThatFailsNamesTheFileInOneLineAndWritesNoFile)
{
    const QStringList picture{"dragon", "--size", "40"};
    QStringList parts;
    for (int index = 0; index < 3; ++index) {
        parts << OutputPath(qPrintable(QString("p%1.png").arg(index)));
        ASSERT_EQ(RunRenderer(picture + QStringList{"--part", QString("%1/3").arg(index), "-o", parts.last()}).exitCode, 0);
    }
    QFile damaged(parts[1]);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    QByteArray bytes = damaged.readAll();
    // The end chunk fills the last 12 bytes of a PNG, so this byte lies in what comes before it.
    // Flipping one bit keeps the length, so the damage shows in the contents or a checksum and not
    // in the file size.
    bytes[bytes.size() - 30] = char(bytes[bytes.size() - 30] ^ 0x40);
    // readAll left the position at the end, where the write would append a second copy.
    damaged.seek(0);
    damaged.write(bytes);
    // Closing flushes the bytes, so the renderer started below reads the damaged file.
    damaged.close();
    const QStringList before = Files();
    const QString joined = OutputPath("joined.png");
    // In turn, the middle part is absent, damaged, and replaced by a second copy of the first.
    for (const QStringList& given : {QStringList{parts[0], parts[2]}, QStringList{parts[0], parts[1], parts[2]},
                                     QStringList{parts[0], parts[0], parts[2]}}) {
        const RenderRun run = RunRenderer(QStringList{"join", "-o", joined} + given);
        ExpectOneErrorLine(run, "join");
        EXPECT_TRUE(QRegularExpression("'[^']*/p[012].png'").match(run.standardError).hasMatch())
            << run.standardError.toStdString();
        EXPECT_EQ(Files(), before);
    }
}

// The file's inode and time of its last change, which a file written anew does not keep.
std::pair<ino_t, timespec> FileIdentity(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.toLocal8Bit().constData(), &status), 0) << path.toStdString();
    // Both values are needed: a new file moved over the path has another inode, while one
    // rewritten in place keeps its inode and changes its time.
    return {status.st_ino, status.st_mtim};
}

bool SameIdentity(const std::pair<ino_t, timespec>& a, const std::pair<ino_t, timespec>& b)
{
    return a.first == b.first && a.second.tv_sec == b.second.tv_sec && a.second.tv_nsec == b.second.tv_nsec;
}

// What turns a complete part at the path into a file that a rerun with --keep-existing draws again.
struct SpoiledPart {
    const char* name;
    // The second path is a complete part of a different picture, which one of the cases copies
    // over the first; the others ignore it.
    std::function<void(const QString& path, const QString& otherPicture)> spoil;
};

// An ASSERT that fails in here leaves this helper only, and the calling test goes on with the file
// unchanged or emptied.
void RewriteFile(const QString& path, const std::function<void(QByteArray&)>& change)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // QFile refuses to open a file that is still open, so it is closed before it is opened again
    // for writing.
    file.close();
    change(bytes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

const SpoiledPart kSpoiledParts[] = {
    {"missing", [](const QString& path, const QString&) { QFile::remove(path); }},
    {"of another picture",
     [](const QString& path, const QString& other) {
         // QFile::copy does not overwrite, so without this removal the good part would stay in
         // place and the case would test nothing.
         QFile::remove(path);
         QFile::copy(other, path);
     }},
    {"truncated", [](const QString& path, const QString&) { RewriteFile(path, [](QByteArray& b) { b.chop(40); }); }},
    {"with a damaged byte",
     [](const QString& path, const QString&) { RewriteFile(path, [](QByteArray& b) { b[b.size() - 30] ^= 0x40; }); }},
    {"no PNG", [](const QString& path, const QString&) { RewriteFile(path, [](QByteArray& b) { b = "earlier"; }); }},
};

TEST_F(Renderer, KeepExistingKeepsACompletePartOfThePictureAndDrawsAnyOtherAnew)
{
    const QStringList part{"dragon", "--size", "40", "--part", "1/3", "--keep-existing"};
    const QString path = OutputPath("p1.png");
    const QString other = OutputPath("other.png");
    // The size and the part number are the same as below and only Daddered differs, so the
    // renderer has to compare the picture's fields to tell this file from a part it may keep.
    ASSERT_EQ(RunRenderer(QStringList{"dragon", "Daddered=7", "--size", "40", "--part", "1/3", "-o", other}).exitCode, 0);
    ASSERT_EQ(RunRenderer(part + QStringList{"-o", path}).exitCode, 0);
    const QImage expected(path);

    // Taken after the first run, so that the second can be shown to have left the file untouched
    // and not drawn an equal one.
    const auto drawn = FileIdentity(path);
    const RenderRun kept = RunRenderer(part + QStringList{"-o", path});
    EXPECT_EQ(kept.exitCode, 0);
    EXPECT_EQ(kept.standardError.toStdString(),
              "kvirlamo-render: kept '" + path.toStdString() + "', already a complete part 1/3: rows 13-25 of 40\n");
    EXPECT_TRUE(SameIdentity(FileIdentity(path), drawn));

    // There is no reset between the cases: each run has to restore the complete part, which the
    // next case then spoils.
    for (const SpoiledPart& spoiled : kSpoiledParts) {
        spoiled.spoil(path, other);
        const RenderRun run = RunRenderer(part + QStringList{"-o", path});
        EXPECT_EQ(run.exitCode, 0) << spoiled.name;
        // An empty standard error means no "kept" line, so the file was drawn anew.
        EXPECT_TRUE(run.standardError.isEmpty()) << spoiled.name << ": " << run.standardError.toStdString();
        EXPECT_EQ(QImage(path), expected) << spoiled.name;
    }
}

TEST_F(Renderer, DrawsWithAsManyThreadsAsTheProcessMayUseOrAsManyAsAsked)
{
    const QString path = OutputPath("j.png");
    const RenderRun three = RunRenderer({"julia", "--time", "--threads=3", "-o", path});
    EXPECT_TRUE(three.standardError.endsWith(" ms by 3 threads\n")) << three.standardError.toStdString();

    // Processors given as a user or a batch system gives them: one, and two where the process may use two.
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    // taskset limits the process before it becomes the renderer, and the limit carries over, so
    // the renderer has to count the processors it may use, not those in the machine.
    std::vector<std::pair<QString, QString>> given{{"0", " ms by 1 thread\n"}};
    // Two threads can be expected only if both processors are open to this process and a quota
    // does not hold it below two. Without a quota, value_or(2) lets the case run.
    if (CPU_ISSET(0, &mask) && CPU_ISSET(1, &mask) && ProcessQuotaProcessors().value_or(2) >= 2)
        given.emplace_back("0,1", " ms by 2 threads\n");
    for (const auto& [processors, said] : given) {
        const RenderRun run =
            RunProgram("taskset", {"-c", processors, KVIRLAMO_RENDER_PATH, "julia", "--time", "-o", path});
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.endsWith(said))
            << "taskset -c " << processors.toStdString() << ": " << run.standardError.toStdString();
    }
}

TEST_F(Renderer, ReadsAFieldThatIsNoNumberAsTheWindowDoesOnlyWhenAskedTo)
{
    const QString path = OutputPath("m.png");
    const QStringList picture{"mandelbrot", "X0=-2,5", "Y1=abc", "--size", "20", "-o", path};
    const RenderRun refused = RunRenderer(picture);
    ExpectOneErrorLine(refused, "a field that is no number");
    // Y1 is wrong too, but the refusal is one line and names X0.
    EXPECT_TRUE(refused.standardError.startsWith("kvirlamo-render: X0 '-2,5' is no number; write a decimal number"))
        << refused.standardError.toStdString();
    EXPECT_TRUE(Files().isEmpty());

    const RenderRun fallback = RunRenderer(picture + QStringList{"--window-fallbacks"});
    ASSERT_EQ(fallback.exitCode, 0);
    // With the fallbacks, both fields are named, one to a line, and the exact comparison allows no
    // further output.
    EXPECT_EQ(fallback.standardError, "kvirlamo-render: X0 '-2,5' is no number; it takes the fallback -2\n"
                                      "kvirlamo-render: Y1 'abc' is no number; it takes the fallback 1.2\n");
    const QString whole = OutputPath("whole.png");
    // The reference has the fallback values typed in as ordinary fields, so equal pictures show
    // that the values announced are the ones drawn.
    ASSERT_EQ(RunRenderer({"mandelbrot", "X0=-2", "Y1=1.2", "--size", "20", "-o", whole}).exitCode, 0);
    EXPECT_EQ(QImage(path), QImage(whole));
}

// Each window of one colour is told its own reason; only a window that the adder keeps from its depth
// is told to try a smaller adder.
TEST_F(Renderer, TellsTheRealReasonForAOneColourPicture)
{
    const QString path = OutputPath("m.png");
    const struct {
        QStringList fields;
        const char* reason;
        bool deep; // drawn deep, which a line before the reason says
    } cases[] = {
        // Inside the set, deeper than the stored adder's 797 steps reach: every point stays.
        {{"X0=-0.1", "X1=-0.0999", "Y0=0", "Y1=0.0001"}, "try a smaller adderEd", false},
        {{"X0=5", "X1=6", "Y0=5", "Y1=6"}, "the window lies wholly outside the set", false},
        {{"X0=0", "X1=0", "Y0=-0.2", "Y1=0.2"}, "the window has no width (X0 = X1)", false},
        {{"X0=5", "X1=6", "Y0=0.5", "Y1=0.5"}, "the window has no height (Y0 = Y1)", false},
        // Narrower than doubles resolve: drawn deep, where the stored adder's steps do not reach.
        {{"X0=-0.7", "X1=-0.699999999999999", "Y0=0.3", "Y1=0.300000000000001"}, "try a smaller adderEd", true},
    };
    for (const auto& [fields, reason, deep] : cases) {
        const RenderRun run = RunRenderer(QStringList{"mandelbrot"} + fields + QStringList{"--size", "20x20", "-o", path});
        ASSERT_EQ(run.exitCode, 0) << reason;
        QString said = run.standardError;
        if (deep) {
            EXPECT_TRUE(said.startsWith("kvirlamo-render: drawing deep: ")) << said.toStdString();
            // Drops the first line, the note about drawing deep, so that the checks below see the
            // reason alone in both kinds of case.
            said = said.section('\n', 1);
        }
        EXPECT_TRUE(said.startsWith("kvirlamo-render: every pixel has the one colour #"))
            << reason << ": " << said.toStdString();
        EXPECT_TRUE(said.contains(reason)) << said.toStdString();
        EXPECT_EQ(said.count('\n'), 1);
        // Compares two truth values, so the advice about the adder must appear where it is
        // expected and be absent elsewhere, even beside a correct reason.
        EXPECT_EQ(said.contains("adderEd"), QString(reason).contains("adderEd")) << said.toStdString();
    }
}

// A palette's colour of a Mandelbrot counter, worked out here from the gradient table's stops alone.
uint32_t PaletteColorByHand(const Gradient& gradient, uint32_t period, uint32_t counter, uint32_t adder)
{
    // A counter this high had no room for another adder, which marks a point that stayed; it is
    // black in whichever gradient.
    if (counter >= kColorCount - adder)
        return 0x000000;
    // The counter grows by the adder at each step, so dividing gives the step count back: with the
    // adder 99999, 299997 is step 3. The remainder then repeats the gradient once per period.
    const uint64_t step = counter / adder % period;
    // A gradient that runs there and back climbs at double speed and returns: with period 7, steps
    // 3, 4 and 5 give 6, 6 and 4 sevenths of its length.
    const uint64_t position = gradient.thereAndBack ? std::min(2 * step, 2 * (period - step)) : step; // / period
    for (size_t i = 0; i + 1 < gradient.stops.size(); ++i) {
        const GradientStop from = gradient.stops[i];
        const GradientStop to = gradient.stops[i + 1];
        const uint64_t at = position * kGradientSpan;
        // Both sides are multiplied by the period and the span, which keeps the comparison in
        // whole numbers. A place exactly on an inner stop matches the interval before it, and its
        // colour is that stop's from either side.
        if (at < uint64_t(from.at) * period || at > uint64_t(to.at) * period)
            continue;
        const uint64_t whole = uint64_t(to.at - from.at) * period;
        const uint64_t part = at - uint64_t(from.at) * period;
        uint32_t color = 0;
        // For a = 0, b = 255 and half the way (part 1, whole 2) the formula gives (2 * 255 + 2) /
        // 4 = 128, which is 127.5 rounded up. As part is at most whole, the subtraction stays
        // above zero in unsigned numbers, even where b is less than a.
        for (const int shift : {16, 8, 0}) {
            const uint64_t a = (from.color >> shift) & 0xFF;
            const uint64_t b = (to.color >> shift) & 0xFF;
            // a + (b - a) * part / whole, rounded half up, in whole numbers.
            color |= uint32_t((2 * (a * whole + b * part - a * part) + whole) / (2 * whole)) << shift;
        }
        return color;
    }
    ADD_FAILURE() << "no stop about step " << step;
    return 0;
}

// The Mandelbrot counters of a picture by the plain rule: columns and rows at their accumulated places.
std::vector<uint32_t> MandelbrotCounters(double xmin, double xmax, double ymin, double ymax, uint32_t adder,
                                         int width, int height)
{
    const double dx = (xmax - xmin) / double(width);
    const double dy = (ymax - ymin) / double(height);
    // Rows go down from ymax by repeated subtraction. ymax - row * dy can differ in the last bit,
    // and near the edge of the set that is enough to change a counter, so the sums must not be
    // turned into products.
    std::vector<double> rowY{ymax};
    for (int row = 1; row < height; ++row)
        rowY.push_back(rowY.back() - dy);
    std::vector<uint32_t> counters(size_t(width) * height);
    double x = xmin;
    // x is summed in the outer loop, once per column, while the index stays row by row as the
    // image is read.
    for (int column = 0; column < width; ++column, x += dx)
        for (int row = 0; row < height; ++row)
            counters[size_t(row) * width + column] = MandelbrotColor(x, rowY[row], kColorCount, adder, MandelbrotDepth(adder));
    return counters;
}

TEST_F(Renderer, APaletteColoursEachPixelsStepCountThroughItsGradientAndTheRecordSaysWhich)
{
    constexpr int kWidth = 90;
    constexpr int kHeight = 70;
    constexpr uint32_t kAdder = 99999;
    const std::vector<uint32_t> counters = MandelbrotCounters(-2, 1.2, -1.2, 1.2, kAdder, kWidth, kHeight);
    const QStringList picture{"mandelbrot", "X0=-2", "X1=1.2", "Y0=-1.2", "Y1=1.2", "adderEd=99999",
                              "--size", QString("%1x%2").arg(kWidth).arg(kHeight)};
    struct Case {
        const char* name;
        uint32_t period;
        QString option; // as given
    };
    // "magma" is given without a period and must take 64. Period 1 is the smallest case: every
    // step falls on position 0, so escaped points share one colour.
    for (const Case& c : {Case{"ultra", 7, "ultra:7"}, Case{"magma", 64, "magma"}, Case{"fire", 1, "fire:1"},
                          Case{"cubehelix", 30, "cubehelix:30"}}) {
        const QString path = OutputPath("palette.png");
        const RenderRun run = RunRenderer(picture + QStringList{"--palette", c.option, "-o", path});
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const QImage image(path);
        ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
        // The result is dereferenced at once, so a name in the list above has to exist in
        // Gradients().
        const Gradient& gradient = *std::ranges::find(Gradients(), std::string_view(c.name), &Gradient::name);
        int interior = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t counter = counters[size_t(y) * kWidth + x];
                interior += counter >= kColorCount - kAdder;
                ASSERT_EQ(image.pixel(x, y), 0xFF000000 | PaletteColorByHand(gradient, c.period, counter, kAdder))
                    << c.name << ": pixel (" << x << ", " << y << "), counter " << counter;
            }
        // Makes sure that the black branch was really compared, and not just the gradient.
        EXPECT_GT(interior, 100) << "the picture shows the set";
        // The period is written even where the option left it out, so "magma" is recorded as
        // magma:64.
        EXPECT_EQ(image.text("Kvirlamo picture"),
                  QString("mandelbrot X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 adderEd=99999 --size 90x70 --palette %1:%2")
                      .arg(c.name).arg(c.period));
        QFile::remove(path);
    }
}

TEST_F(Renderer, PartsOfAnotherPaletteDoNotJoinNorStayAndAFilmColoursEachFrame)
{
    const QStringList picture{"mandelbrot", "--size", "40x30", "--palette", "viridis:9"};
    const QString part0 = OutputPath("p0.png");
    const QString part1 = OutputPath("p1.png");
    const QString joined = OutputPath("joined.png");
    ASSERT_EQ(RunRenderer(picture + QStringList{"--part", "0/2", "-o", part0}).exitCode, 0);
    // The two parts differ in the palette's period alone, 9 against 10, and that has to be enough
    // to keep them from joining.
    ASSERT_EQ(RunRenderer({"mandelbrot", "--size", "40x30", "--palette", "viridis:10", "--part", "1/2", "-o", part1})
                  .exitCode,
              0);
    ExpectOneErrorLine(RunRenderer({"join", "-o", joined, part0, part1}), "join of two palettes");
    EXPECT_FALSE(QFile::exists(joined));

    // --keep-existing draws the part again in its own palette.
    const RenderRun redrawn = RunRenderer(picture + QStringList{"--part", "1/2", "--keep-existing", "-o", part1});
    ASSERT_EQ(redrawn.exitCode, 0);
    // Silence means that the part was not kept: a complete file of the right rows but another
    // palette does not count as done.
    EXPECT_TRUE(redrawn.standardError.isEmpty()) << redrawn.standardError.toStdString();
    ASSERT_EQ(RunRenderer({"join", "-o", joined, part0, part1}).exitCode, 0);
    const QString whole = OutputPath("whole.png");
    ASSERT_EQ(RunRenderer(picture + QStringList{"-o", whole}).exitCode, 0);
    EXPECT_EQ(QImage(joined), QImage(whole));

    // A film's frame is the picture of its own fields in the film's palette.
    const RenderRun film = RunRenderer(picture + QStringList{"--frames", "3", "--to", "adderEd=3000", "-o",
                                                             OutputPath("frame-%d.png")});
    ASSERT_EQ(film.exitCode, 0) << film.standardError.toStdString();
    // Three frames are numbered 0 to 2, so frame 2 is the last and has reached the --to value of
    // 3000.
    const QImage last(OutputPath("frame-2.png"));
    ASSERT_EQ(RunRenderer(picture + QStringList{"adderEd=3000", "-o", whole}).exitCode, 0);
    EXPECT_EQ(last, QImage(whole));
    EXPECT_TRUE(last.text("Kvirlamo picture").endsWith("--palette viridis:9"));
}

TEST_F(Renderer, AJuliaViewsGivenEdgesAreTheWindowOfThePlainRule)
{
    constexpr int kWidth = 61;
    constexpr int kHeight = 47;
    struct Case {
        View view;
        QStringList fields;
        double xmin, xmax, ymin, ymax;
        QString record; // the view and its own fields as the record writes them
    };
    const Case cases[] = {
        {View::Julia, {"julia", "P=-0.123", "Q=0.745", "N=200"}, -0.5, 0.3, -0.2, 0.4,
         "julia P=-0.123 Q=0.745 N=200 Jaddered=01"},
        {View::Dragon, {"dragon"}, 0.3, 0.7, -0.15, 0.15, "dragon Pd=1.646009 Qd=0.967049 Daddered=61699"},
    };
    for (const Case& c : cases) {
        const QString path = OutputPath("edges.png");
        // QString::number writes six significant digits by default, enough for these edges to read
        // back as the same doubles. An edge with more digits would make the renderer's window
        // differ from the one computed here.
        const QStringList edges{"X0=" + QString::number(c.xmin), "X1=" + QString::number(c.xmax),
                                "Y0=" + QString::number(c.ymin), "Y1=" + QString::number(c.ymax)};
        const RenderRun run = RunRenderer(c.fields + edges + QStringList{"--size", QString("%1x%2").arg(kWidth).arg(kHeight), "-o", path});
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const QImage image(path);
        ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
        // These repeat the values in the cases' fields and records, and those of the dragon are
        // its defaults, as its call gives none. A change in one place needs the same change in the
        // other.
        const double p = c.view == View::Julia ? -0.123 : 1.646009;
        const double q = c.view == View::Julia ? 0.745 : 0.967049;
        const uint32_t n = c.view == View::Julia ? 200 : kColorCount;
        const uint32_t adder = c.view == View::Julia ? 1 : 61699;
        const uint64_t depth = JuliaDepth(n, adder);
        const double dx = (c.xmax - c.xmin) / kWidth;
        const double dy = (c.ymax - c.ymin) / kHeight;
        std::set<uint32_t> colors;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Here a place is the edge plus a multiple of the step, unlike the running sums of
                // the Mandelbrot counters; the two can differ in the last bit, so the helper above
                // cannot serve for these views.
                const double zr = c.xmin + x * dx;
                const double zi = c.ymax - y * dy;
                const uint32_t color = c.view == View::Julia ? JuliaColor(zr, zi, p, q, n, adder, depth)
                                                             : DragonColor(zr, zi, p, q, n, adder, depth);
                colors.insert(color);
                ASSERT_EQ(image.pixel(x, y), 0xFF000000 | color) << c.fields[0].toStdString() << " (" << x << ", " << y << ")";
            }
        // A window of one or two colours would let the pixel comparison pass while testing little
        // of the rule.
        EXPECT_GE(colors.size(), 3u) << "a picture of points that escaped and of points that did not";
        // The edges follow the view's own fields in the record, written as they were given.
        EXPECT_EQ(image.text("Kvirlamo picture"),
                  c.record + " " + edges.join(' ') + QString(" --size %1x%2").arg(kWidth).arg(kHeight));
        QFile::remove(path);
    }
}

} // namespace
