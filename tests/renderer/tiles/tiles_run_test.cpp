// Tests of `kvirlamo-render tiles` as a user runs it: each tile is its level's picture, as the picture
// command draws it, cropped as the tile records; parts make the same pyramid as one run; a rerun with
// --keep-existing draws only missing or damaged tiles; a wrong argument writes nothing.
#include "renderer/png/png_check.h"

#include "tests/renderer/renderer_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under the folder, by its path in it.
std::map<QString, QByteArray> FilesUnder(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = Contents(path);
    }
    return files;
}

std::string TextOf(const QString& png, std::string_view keyword)
{
    for (const PngText& text : ReadPngStart(png.toStdString()).texts)
        if (text.keyword == keyword)
            return text.text;
    return "";
}

struct PosterCase {
    QStringList poster;   // the view, its fields and the size
    QString name;         // the pyramid's
    uint32_t deepest;
    QString deepestSize;  // WIDTHxHEIGHT of the deepest level and of the one above it
    QString aboveSize;
};

// Sizes of several tiles across and down, none a power of two, so that the last column and row are narrower.
const PosterCase kPosters[] = {
    {{"mandelbrot", "--size", "700"}, "mandelbrot", 10, "700x580", "350x290"},
    {{"julia", "--size", "600"}, "julia", 10, "600x789", "300x395"},
    {{"dragon", "Pd=1.2", "--size", "520x300"}, "dragon", 10, "520x300", "260x150"},
    // 1e-30 wide beside a spiral's centre: every level drawn deep, in many bits.
    {{"mandelbrot", "X0=-0.775683768009053797469483503935117645728247",
      "X1=-0.775683768009053797469483503934117645728247", "Y0=0.136467368294690124733274409617582785197772",
      "Y1=0.136467368294690124733274409618182785197772", "adderEd=2000", "--size", "600x360"},
     "mandelbrot", 10, "600x360", "300x180"},
};

TEST(TilesRun, EachTileIsItsLevelsPictureCropped)
{
    for (const PosterCase& poster : kPosters) {
        QTemporaryDir dir;
        const QString folder = dir.filePath("pyramid");
        ASSERT_EQ(RunRenderer(QStringList{"tiles"} + poster.poster + QStringList{"-o", folder}).exitCode, 0);
        for (const uint32_t level : {poster.deepest, poster.deepest - 1}) {
            const QString size = level == poster.deepest ? poster.deepestSize : poster.aboveSize;
            const QDir tiles(folder + "/" + poster.name + "_files/" + QString::number(level));
            const QStringList names = tiles.entryList({"*.png"}, QDir::Files);
            ASSERT_GT(names.size(), 1) << tiles.path().toStdString();
            // The level's picture, drawn by the command that the first tile records.
            const std::string command = TextOf(tiles.filePath(names.front()), "Kvirlamo picture");
            ASSERT_TRUE(QString::fromStdString(command).startsWith(poster.name + " ")) << command;
            ASSERT_TRUE(QString::fromStdString(command).endsWith(" --size " + size)) << command;
            const QString levelPicture = dir.filePath("level.png");
            ASSERT_EQ(RunRenderer(QString::fromStdString(command).split(' ') + QStringList{"-o", levelPicture}).exitCode, 0);
            const QImage whole(levelPicture);
            for (const QString& name : names) {
                const QString tile = tiles.filePath(name);
                EXPECT_EQ(TextOf(tile, "Kvirlamo picture"), command) << tile.toStdString();
                const QStringList crop = QString::fromStdString(TextOf(tile, "Kvirlamo crop")).split(' ');
                ASSERT_EQ(crop.size(), 4) << tile.toStdString();
                // COLUMN_ROW.png holds the square at 254 * COLUMN, 254 * ROW, widened by 1 where it has a neighbour.
                const QStringList place = QFileInfo(name).baseName().split('_');
                EXPECT_EQ(crop[0].toInt(), std::max(0, place[0].toInt() * 254 - 1)) << tile.toStdString();
                EXPECT_EQ(crop[1].toInt(), std::max(0, place[1].toInt() * 254 - 1)) << tile.toStdString();
                const QImage cropped = whole.copy(crop[0].toInt(), crop[1].toInt(), crop[2].toInt(), crop[3].toInt());
                EXPECT_EQ(QImage(tile), cropped) << tile.toStdString() << " is not its level's picture cropped";
            }
        }
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + poster.name + "_files/0/0_0.png"));
        EXPECT_TRUE(Contents(folder + "/" + poster.name + ".dzi").contains("TileSize=\"254\""));
        EXPECT_TRUE(Contents(folder + "/index.html").contains("\"Url\": \"" + poster.name.toUtf8() + "_files/\""));
        EXPECT_TRUE(QFileInfo::exists(folder + "/openseadragon/openseadragon.min.js"));
    }
}

TEST(TilesRun, PartsMakeTheSamePyramidAsOneRun)
{
    QTemporaryDir dir;
    const QStringList poster{"tiles", "mandelbrot", "--size", "700"};
    ASSERT_EQ(RunRenderer(poster + QStringList{"-o", dir.filePath("one")}).exitCode, 0);
    for (const QString part : {"2/3", "0/3", "1/3"})
        ASSERT_EQ(RunRenderer(poster + QStringList{"--part", part, "-o", dir.filePath("parts")}).exitCode, 0);
    const auto one = FilesUnder(dir.filePath("one"));
    // 9 levels of one tile, 2x2 and 3x3.
    EXPECT_EQ(std::ranges::count_if(one, [](const auto& file) { return file.first.startsWith("mandelbrot_files/"); }), 22);
    EXPECT_TRUE(one == FilesUnder(dir.filePath("parts")));
    // A part alone writes its tiles, and the description and the page whole.
    ASSERT_EQ(RunRenderer(poster + QStringList{"--part", "2/3", "-o", dir.filePath("last")}).exitCode, 0);
    const auto last = FilesUnder(dir.filePath("last"));
    EXPECT_LT(last.size(), one.size());
    for (const auto& [path, bytes] : last)
        EXPECT_EQ(bytes, one.at(path)) << path.toStdString();
    EXPECT_TRUE(last.contains("mandelbrot.dzi") && last.contains("index.html"));
}

TEST(TilesRun, KeepExistingDrawsOnlyMissingOrDamagedTiles)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("pyramid");
    const QStringList poster{"tiles", "mandelbrot", "--size", "700", "-o", folder};
    ASSERT_EQ(RunRenderer(poster).exitCode, 0);
    const auto drawn = FilesUnder(folder);
    const QString tiles = folder + "/mandelbrot_files/";
    // One lost, one cut short, one of another level's picture, one of another crop of the same level.
    QFile::remove(tiles + "10/1_1.png");
    QFile::resize(tiles + "10/2_2.png", 1000);
    QFile::remove(tiles + "9/0_0.png");
    QFile::copy(tiles + "8/0_0.png", tiles + "9/0_0.png");
    QFile::remove(tiles + "10/0_2.png");
    QFile::copy(tiles + "10/1_2.png", tiles + "10/0_2.png");
    std::map<QString, QDateTime> before;
    for (const auto& [path, bytes] : drawn)
        before[path] = QFileInfo(folder + "/" + path).lastModified();

    const RenderRun rerun = RunRenderer(QStringList(poster) << "--keep-existing");
    ASSERT_EQ(rerun.exitCode, 0) << rerun.standardError.toStdString();
    EXPECT_EQ(rerun.standardError.toStdString(), "kvirlamo-render: drew 4 tiles and kept 18 already complete\n");
    EXPECT_TRUE(FilesUnder(folder) == drawn);
    const QStringList redrawn{"mandelbrot_files/10/1_1.png", "mandelbrot_files/10/2_2.png",
                              "mandelbrot_files/9/0_0.png", "mandelbrot_files/10/0_2.png"};
    for (const auto& [path, time] : before) {
        if (path.startsWith("mandelbrot_files/") && !redrawn.contains(path)) {
            EXPECT_EQ(QFileInfo(folder + "/" + path).lastModified(), time) << path.toStdString() << " was written again";
        }
    }
}

TEST(TilesRun, AWrongArgumentGivesOneLineAndWritesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("file");
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    const QString pyramid = dir.filePath("pyramid");
    const std::pair<QStringList, const char*> kWrong[] = {
        {{"tiles"}, "no view given"},
        {{"tiles", "spiral", "-o", pyramid}, "unknown view"},
        {{"tiles", "julia", "--size", "0", "-o", pyramid}, "is not WIDTH or WIDTHxHEIGHT"},
        {{"tiles", "julia", "--size", "20x", "-o", pyramid}, "is not WIDTH or WIDTHxHEIGHT"},
        {{"tiles", "julia", "--size", "300", "--part", "3/3", "-o", pyramid}, "K from 0 to N-1"},
        {{"tiles", "julia", "--size", "300", "--part", "0/0", "-o", pyramid}, "N from 1 to the pyramid's tiles (13)"},
        {{"tiles", "julia", "--size", "300", "--part", "0/14", "-o", pyramid}, "N from 1 to the pyramid's tiles (13)"},
        {{"tiles", "julia", "--frames", "3", "-o", pyramid}, "tiles does not take --frames"},
        {{"tiles", "julia", "adderEd=1"}, "has no field"},
        {{"tiles", "julia", "N=many", "-o", pyramid}, "is no number"},
        {{"tiles", "julia"}, "no folder given"},
        {{"tiles", "julia", "-o", "-"}, "tiles writes a folder"},
        {{"tiles", "julia", "-o", file}, "cannot make the folder"},
        {{"tiles", "julia", "-o", file + "/pyramid"}, "cannot make the folder"},
    };
    const auto filesBefore = FilesUnder(dir.path());
    for (const auto& [arguments, says] : kWrong) {
        const RenderRun run = RunRenderer(arguments);
        const std::string what = arguments.join(' ').toStdString();
        ExpectOneErrorLine(run, what);
        EXPECT_TRUE(run.standardError.contains(says)) << what << ": " << run.standardError.toStdString();
        EXPECT_TRUE(FilesUnder(dir.path()) == filesBefore) << what;
        EXPECT_FALSE(QFileInfo::exists(pyramid)) << what;
    }
}

} // namespace
