// Tests of films as a user makes them with the renderer: each frame as a drawing of its own fields,
// a range of frames, the PNG stream, and the faults.
#include "tests/renderer/renderer_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The file's inode number, or 0 if it cannot be looked up. Tests compare it before and after a
// run: a new file put in the old one's place has another number even when its bytes are equal, so
// a kept frame can be told from one drawn again.
ino_t InodeOf(const QString& path)
{
    // The word struct is needed, because the function stat hides the type of the same name.
    struct stat status {};
    return stat(path.toLocal8Bit().constData(), &status) == 0 ? status.st_ino : 0;
}

// A zoom that deepens (its adder falls) and a Julia morph, small and quick.
const QStringList kZoom{"mandelbrot", "X0=-2", "X1=1.2", "Y0=-1.2", "Y1=1.2", "adderEd=21042", "--size", "37x23",
                        "--frames", "6", "--to", "X0=-0.745464", "--to", "X1=-0.745388", "--to", "Y0=0.112967",
                        "--to", "Y1=0.113030", "--to", "adderEd=5000"};
// The order matters: one test drops the last word and puts Q=0.2 there to get a film with another
// end, and another takes the words after the view and after the first --to as the two ends of one
// field.
const QStringList kMorph{"julia", "P=-0.8", "Q=0.156", "N=64", "--size", "41x29", "--frames", "5",
                         "--to", "P=0.285", "--to", "Q=0.01"};
// Covers fields given at one end only: Qd has no --to, so it stays put, and Daddered has no start
// here, so it sets out from the view's own value.
const QStringList kDragonMorph{"dragon", "Pd=1.646009", "Qd=0.967049", "--size", "33x31", "--frames", "4",
                               "--to", "Pd=2.2", "--to", "Daddered=9000"};

class Film : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Hidden and system files count too, so a temporary file left behind shows up in the checks.
    // Folders do not. The names come sorted, which lets tests compare the whole list.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    // Each listed frame: its number, and its fields as FIELD=TEXT arguments.
    std::vector<std::pair<int, QStringList>> ListedFrames(const QStringList& film)
    {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
        // failed run the caller gets whatever lines could be read, and its own check of the count
        // stops the test.
        const RenderRun run = RunRenderer(film + QStringList{"--list-frames"});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        std::vector<std::pair<int, QStringList>> frames;
        for (const QString& line : QString::fromUtf8(run.standardOutput).split('\n', Qt::SkipEmptyParts)) {
            QStringList words = line.split(' ');
            // Taking the number off the front leaves just the fields, ready to be passed back to
            // the renderer as arguments.
            const int frame = words.takeFirst().toInt();
            frames.emplace_back(frame, words);
        }
        return frames;
    }

    // The picture that the renderer draws from the fields alone.
    QImage SingleDrawing(const QString& view, const QStringList& fields, const QString& size)
    {
        // Every call uses the same name. The image is wholly in memory once constructed, so the
        // file can be removed at once and does not turn up among the film's own frames.
        const QString path = Path("single.png");
        const RenderRun run = RunRenderer(QStringList{view} + fields + QStringList{"--size", size, "-o", path});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        QImage image(path);
        QFile::remove(path);
        return image;
    }

    QTemporaryDir dir;
};

// The list is the link between the two ways of drawing: the film draws all its frames in one run,
// then each frame's listed fields are drawn in a run of their own, and the two pictures must be
// equal.
TEST_F(Film, EachFrameIsTheDrawingOfTheFieldsItsListGives)
{
    for (const QStringList& film : {kZoom, kMorph, kDragonMorph}) {
        const QString view = film[0];
        const QString size = film[film.indexOf("--size") + 1];
        const auto frames = ListedFrames(film);
        const int count = film[film.indexOf("--frames") + 1].toInt();
        ASSERT_EQ(int(frames.size()), count);
        const RenderRun run = RunRenderer(film + QStringList{"-o", Path("f-%03d.png")});
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.toStdString();
        for (const auto& [frame, fields] : frames) {
            // The name is built with the same %03d as the pattern given to the renderer, so frame
            // 2 is looked for as f-002.png.
            const QImage drawn(Path(QString::asprintf("f-%03d.png", frame)));
            ASSERT_FALSE(drawn.isNull()) << frame;
            EXPECT_EQ(drawn, SingleDrawing(view, fields, size)) << view.toStdString() << " frame " << frame;
        }
        // The ends are the fields given, to the text.
        EXPECT_TRUE(frames.front().second.contains(film[1])) << view.toStdString();
        EXPECT_TRUE(frames.back().second.contains(film[film.indexOf("--to") + 1])) << view.toStdString();
        // The films share one name pattern, so without this a frame that the next film failed to
        // write could be hidden by the previous film's file of that number.
        for (const QString& name : Files())
            QFile::remove(Path(name));
    }
}

// A zoom from the whole set to a window 1e-40 wide about i: its frames past the doubles are drawn
// deep, said once, and each is still the drawing of the fields its list gives.
TEST_F(Film, AZoomPastTheDoublesDrawsEachFrameAsItsFieldsAlone)
{
    // Four steps lead from a width of 3.2 to about 1e-40, so each frame is some 1e-10 times as
    // wide as the one before. Frame 1, near 1e-10, still has room between doubles for 24 columns;
    // frame 2, near 1e-20, does not, as doubles near 1 lie about 1e-16 apart. Hence the frames 2-4
    // in the message below.
    const QStringList film{"mandelbrot", "X0=-2", "X1=1.2", "Y0=-1.2", "Y1=1.2", "adderEd=4000", "--size", "24x18",
                           "--frames", "5", "--to", "X0=-0.00000000000000000000000000000000000000002",
                           "--to", "X1=0.00000000000000000000000000000000000000002",
                           "--to", "Y0=0.99999999999999999999999999999999999999997",
                           "--to", "Y1=1.00000000000000000000000000000000000000003"};
    const auto frames = ListedFrames(film);
    ASSERT_EQ(frames.size(), 5u);
    // The last frame must carry the edge digit for digit. Passed through a double, it would have
    // become 1.
    EXPECT_TRUE(frames.back().second.contains("Y0=0.99999999999999999999999999999999999999997"));
    const RenderRun run = RunRenderer(film + QStringList{"-o", Path("f-%d.png")});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.startsWith("kvirlamo-render: frames 2-4 lie past the doubles and are drawn deep, at "))
        << run.standardError.toStdString();
    for (const auto& [frame, fields] : frames)
        EXPECT_EQ(QImage(Path(QString("f-%1.png").arg(frame))), SingleDrawing("mandelbrot", fields, "24x18"))
            << "frame " << frame;
}

// The whole film is drawn first as the reference, under another prefix, so both sets lie side by
// side in one folder.
TEST_F(Film, DrawsARangeOfFramesUnderTheirNumbersInTheWholeFilm)
{
    ASSERT_EQ(RunRenderer(kMorph + QStringList{"-o", Path("all-%d.png")}).exitCode, 0);
    const RenderRun run = RunRenderer(kMorph + QStringList{"--only", "2-3", "-o", Path("part-%d.png")});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // The range keeps the numbers 2 and 3 instead of starting at 0, so runs over separate ranges
    // can fill one folder without overwriting each other. The exact list also shows that no other
    // frame was written.
    EXPECT_EQ(Files(), (QStringList{"all-0.png", "all-1.png", "all-2.png", "all-3.png", "all-4.png", "part-2.png",
                                    "part-3.png"}));
    for (const int frame : {2, 3})
        EXPECT_EQ(QImage(Path(QString("part-%1.png").arg(frame))), QImage(Path(QString("all-%1.png").arg(frame))));
    // One frame may go to a name without a number.
    ASSERT_EQ(RunRenderer(kMorph + QStringList{"--only", "4-4", "-o", Path("last.png")}).exitCode, 0);
    EXPECT_EQ(QImage(Path("last.png")), QImage(Path("all-4.png")));
}

// The frames one after another, as a PNG stream that a video encoder reads.
TEST_F(Film, WritesTheFramesToStandardOutputOneAfterAnother)
{
    // The same film written to files gives the pictures that the stream is compared with.
    ASSERT_EQ(RunRenderer(kMorph + QStringList{"-o", Path("f-%d.png")}).exitCode, 0);
    const RenderRun run = RunRenderer(kMorph + QStringList{"-o", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // A PNG ends with the IEND chunk: its type and then its checksum, which is constant because
    // the chunk is empty. The length is passed explicitly so that the array is exactly these eight
    // bytes.
    const QByteArray end("IEND\xAE\x42\x60\x82", 8);
    qsizetype start = 0;
    for (int frame = 0; frame < 5; ++frame) {
        const qsizetype at = run.standardOutput.indexOf(end, start);
        ASSERT_GE(at, 0) << "frame " << frame;
        // The slice runs from the end of the previous picture through this one's last byte.
        // Anything written between two frames would land at the front of the slice and spoil its
        // PNG signature.
        const QByteArray png = run.standardOutput.mid(start, at + end.size() - start);
        EXPECT_EQ(QImage::fromData(png, "PNG"), QImage(Path(QString("f-%1.png").arg(frame)))) << frame;
        start = at + end.size();
    }
    // Nothing may follow the fifth picture.
    EXPECT_EQ(start, run.standardOutput.size());
}

TEST_F(Film, RefusesWhatMakesNoFilmWithOneLineAndNoFile)
{
    const QString pattern = Path("f-%03d.png");
    // Each call is paired with a piece of the message it must give, not the whole line. Julia's
    // X1=-2, for one, turns a width of 3.6 into -0.2, which no zoom can reach. The size 8193x8192
    // is 67117056 pixels, one column of 8192 more than the limit of 67108864.
    const std::pair<QStringList, QString> wrongCalls[] = {
        {{"julia", "--frames", "3", "--to", "adderEd=1", "-o", pattern}, "the julia view has no field 'adderEd'"},
        {{"julia", "--frames", "3", "--to", "X1=-2", "-o", pattern}, "cannot zoom from X0=-1.8 X1=1.8 to X0=-1.8 X1=-2"},
        {{"julia", "--frames", "3", "--to", "P", "-o", pattern}, "--to 'P' is not FIELD=TEXT"},
        {{"julia", "--frames", "3", "--to", "P=1", "--to", "P=2", "-o", pattern}, "--to 'P' is given more than once"},
        {{"julia", "--frames", "1", "--to", "P=1", "-o", pattern}, "a film needs at least 2 frames, not 1"},
        {{"julia", "--frames", "many", "-o", pattern}, "--frames 'many' is not a whole number of frames"},
        {{"julia", "--frames", "10", "-o", pattern}, "--frames 10 without --to would draw the same frame"},
        {{"julia", "--frames", "3", "--to", "P=1", "-o", Path("f.png")},
         "has no frame number (such as %05d) for the 3 frames"},
        {{"julia", "--frames", "3", "--to", "P=1", "-o", Path("%d-%d.png")}, "has two frame numbers"},
        {{"julia", "--frames", "3", "--to", "P=1", "-o", Path("f-%d.jpg")}, "the renderer writes PNG"},
        {{"julia", "--frames", "3", "--to", "P=1", "--only", "2-3", "-o", pattern},
         "--only 2-3 lies outside the film's frames 0-2"},
        {{"julia", "--frames", "3", "--to", "P=1", "--only", "2-1", "-o", pattern}, "--only '2-1' is reversed"},
        {{"julia", "--to", "P=1", "-o", pattern}, "--to works only with --frames N"},
        {{"julia", "--frames", "3", "--to", "P=1", "--keep-existing", "-o", "-"}, "-o - writes none"},
        {{"mandelbrot", "--frames", "3", "--to", "X1=-2", "-o", pattern}, "cannot zoom from X0=-0.745464"},
        {{"mandelbrot", "--frames", "3", "--to", "X0=0", "--to", "X1=1e-400", "--to", "Y0=0", "--to", "Y1=1e-400",
          "-o", pattern},
         "frame 2: the window is too deep"},
        {{"julia", "--frames", "3", "--to", "P=1", "-o", Path("missing/f-%d.png")}, "cannot write '"},
        {{"julia", "--frames", "3", "--to", "P=1", "--size", "8193x8192", "-o", pattern},
         "a film's frames have at most 67108864"},
    };
    for (const auto& [arguments, fault] : wrongCalls) {
        const RenderRun run = RunRenderer(arguments);
        const std::string call = arguments.join(' ').toStdString();
        ExpectOneErrorLine(run, call);
        EXPECT_TRUE(run.standardError.contains(fault)) << call << ": " << run.standardError.toStdString();
        // The folder is shared by all the calls, so it must be empty after each one. The listing
        // includes hidden files, so a half-written temporary file would fail this as well.
        EXPECT_TRUE(Files().isEmpty()) << call;
    }
}

// A rerun after a failure draws only what is missing: a frame file of the same film and frame stays
// as it is; one cut short, one with a damaged byte in its image data, one of another frame and one
// not there are drawn.
TEST_F(Film, KeepsTheFramesOfTheSameFilmThatAreThereAlready)
{
    // The folder is set up with one frame in each state: 0 intact, 1 cut short, 2 holding another
    // frame's file, 3 absent and 4 from another film. Four of the five must therefore be drawn.
    const QString pattern = Path("f-%d.png");
    ASSERT_EQ(RunRenderer(kMorph + QStringList{"-o", pattern}).exitCode, 0);
    std::vector<QImage> drawn;
    for (int frame = 0; frame < 5; ++frame)
        drawn.push_back(QImage(Path(QString("f-%1.png").arg(frame))));
    QFile::remove(Path("f-3.png"));
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the last 8 bytes of the
    // chunk before it.
    QFile::resize(Path("f-1.png"), QFileInfo(Path("f-1.png")).size() - 20);
    // QFile::copy does not overwrite, so the old frame has to go first. The file put in its place
    // is a complete, readable PNG, and only what it says about itself tells that it is not frame
    // 2.
    QFile::remove(Path("f-2.png"));
    QFile::copy(Path("f-0.png"), Path("f-2.png"));
    // A frame 4 of a film that ends elsewhere.
    ASSERT_EQ(RunRenderer(QStringList{kMorph.mid(0, kMorph.size() - 1)} + QStringList{"Q=0.2", "--only", "4-4", "-o",
                                                                                      Path("other.png")})
                  .exitCode,
              0);
    // QFile::rename refuses an existing target too, hence the removal.
    QFile::remove(Path("f-4.png"));
    QFile::rename(Path("other.png"), Path("f-4.png"));
    // Taken after the folder is set up and just before the rerun, so a change can come only from
    // the rerun.
    const ino_t kept = InodeOf(Path("f-0.png"));

    // --time makes the renderer print how many frames it drew, which the next check reads.
    const RenderRun run = RunRenderer(kMorph + QStringList{"--keep-existing", "--time", "-o", pattern});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.startsWith("4 frames drawn in ")) << run.standardError.toStdString();
    EXPECT_EQ(InodeOf(Path("f-0.png")), kept);
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(QImage(Path(QString("f-%1.png").arg(frame))), drawn[size_t(frame)]) << frame;

    // A byte inside the image data of a kept frame.
    QFile frame(Path("f-0.png"));
    ASSERT_TRUE(frame.open(QIODevice::ReadWrite));
    const QByteArray fresh = frame.readAll();
    QByteArray damaged = fresh;
    // The search finds the chunk's type, four bytes long, so 20 bytes on is 16 bytes into the
    // image data. Flipping one bit leaves the file's length and chunk layout as they were, so only
    // a check of the contents can notice.
    damaged[damaged.indexOf("IDAT") + 20] ^= 0x01;
    // Reading left the position at the end, where the write would append. From the start it
    // replaces the file byte for byte, the lengths being equal.
    frame.seek(0);
    frame.write(damaged);
    frame.close();
    // Frame 1 was drawn anew by the rerun above, so this also checks that a repaired frame is kept
    // the next time.
    const ino_t untouched = InodeOf(Path("f-1.png"));
    ASSERT_EQ(RunRenderer(kMorph + QStringList{"--keep-existing", "-o", pattern}).exitCode, 0);
    ASSERT_TRUE(frame.open(QIODevice::ReadOnly));
    // The redrawn file must equal the first one in every byte, text chunks included, so drawing a
    // frame twice gives the same file.
    EXPECT_EQ(frame.readAll(), fresh);
    EXPECT_EQ(InodeOf(Path("f-1.png")), untouched);
}

// Each frame file says how its picture is drawn, and which frame of which film it is.
TEST_F(Film, RecordsThePictureAndTheFilmInTextChunks)
{
    // Drawn alone, the frame still counts as number 2 of the whole film.
    ASSERT_EQ(RunRenderer(kMorph + QStringList{"--only", "2-2", "-o", Path("f.png")}).exitCode, 0);
    const QImage frame(Path("f.png"));
    // Frame 2 of 0 to 4 is halfway: P is midway between -0.8 and 0.285, Q midway between 0.156 and
    // 0.01. P's long text is the shortest that reads back as the double reached. Jaddered is
    // recorded although the call does not give it, so the text alone is enough to draw the
    // picture.
    EXPECT_EQ(frame.text("Kvirlamo picture"), "julia P=-0.25750000000000006 Q=0.083 N=64 Jaddered=01 --size 41x29");
    // The film's text names both ends and the frame count but not --only, so a frame drawn in a
    // range is marked as part of the same film.
    EXPECT_EQ(frame.text("Kvirlamo film"), "frame 2 of 5: julia P=-0.8 Q=0.156 N=64 Jaddered=01 --size 41x29 "
                                           "--frames 5 --to P=0.285 --to Q=0.01");
}

// A frame that cannot be written ends the film; the frames before it stay, complete.
TEST_F(Film, KeepsTheCompleteFramesWhenAWriteFails)
{
    // A folder already bearing the third frame's name makes that one write fail, while the frames
    // before it succeed.
    ASSERT_TRUE(QDir(dir.path()).mkdir("f-2.png"));
    const RenderRun run = RunRenderer(kMorph + QStringList{"-o", Path("f-%d.png")});
    ExpectOneErrorLine(run, "a frame whose name is a folder");
    EXPECT_TRUE(run.standardError.startsWith("kvirlamo-render: cannot write '" + Path("f-2.png")))
        << run.standardError.toStdString();
    // The folder itself is not listed. Frames 3 and 4 are absent because the film stopped, and no
    // temporary file is left.
    EXPECT_EQ(Files(), (QStringList{"f-0.png", "f-1.png"}));
    for (const int frame : {0, 1})
        EXPECT_EQ(QImage(Path(QString("f-%1.png").arg(frame))).size(), QSize(41, 29));
}

// Frames that come out of one colour are named once, with the reason, and still written.
TEST_F(Film, SaysOnceWhichFramesCameOutOfOneColourAndWhy)
{
    // The window moves to the square from 5 to 6 while its width shrinks from 3.2 to 1, by about
    // 0.68 a frame. Frame 1 already has its left edge near 1.27, to the right of the whole set, so
    // every frame but the first is of one colour.
    const QStringList film{"mandelbrot", "X0=-2", "X1=1.2", "Y0=-1.2", "Y1=1.2", "--size", "16x12", "--frames", "4",
                           "--to", "X0=5", "--to", "X1=6", "--to", "Y0=5", "--to", "Y1=6", "-o", Path("f-%d.png")};
    const RenderRun run = RunRenderer(film);
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // A single line break for three such frames shows that they are reported together.
    EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.startsWith("kvirlamo-render: frames 1-3 (3 of the 4 drawn) have every pixel of "
                                             "one colour"))
        << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains("the window lies wholly outside the set")) << run.standardError.toStdString();
    // The notice is no failure: the exit code is 0 and all four files are there.
    EXPECT_EQ(Files().size(), 4);
}

} // namespace
