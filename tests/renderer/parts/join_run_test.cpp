// Tests of a join as a user runs it: an output that is one of the parts, under any name, is refused
// before anything is written.
#include "tests/renderer/renderer_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so a part that was deleted also fails the
// comparisons below.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(JoinRun, RefusesAnOutputThatIsOneOfThePartsUnderAnyName)
{
    QTemporaryDir dir;
    const QString p0 = dir.filePath("p0.png");
    const QString p1 = dir.filePath("p1.png");
    ASSERT_EQ(RunRenderer({"dragon", "--size", "40", "--part", "0/2", "-o", p0}).exitCode, 0);
    ASSERT_EQ(RunRenderer({"dragon", "--size", "40", "--part", "1/2", "-o", p1}).exitCode, 0);
    // The hard link is a second name for the file of p1: no comparison of path texts, however
    // normalised, can tell that the two are one file.
    const QString hardLink = dir.filePath("link.png");
    ASSERT_EQ(link(p1.toLocal8Bit().constData(), hardLink.toLocal8Bit().constData()), 0);
    const QByteArray first = Contents(p0);
    const QByteArray second = Contents(p1);
    // Listed after the link is made, and with hidden files, so that a temporary file left by a
    // refused join would show as a difference.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    for (const QString& output : {p0, dir.path() + "/./p0.png", hardLink}) {
        const RenderRun run = RunRenderer({"join", "-o", output, p0, p1});
        ExpectOneErrorLine(run, output.toStdString());
        EXPECT_TRUE(run.standardError.contains("is the part '")) << run.standardError.toStdString();
        EXPECT_EQ(Contents(p0), first) << output.toStdString();
        EXPECT_EQ(Contents(p1), second) << output.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files) << output.toStdString();
    }
    // The same two parts join under a new name, so the refusals came from the output alone and
    // left the parts usable.
    EXPECT_EQ(RunRenderer({"join", "-o", dir.filePath("whole.png"), p0, p1}).exitCode, 0);
}

} // namespace
