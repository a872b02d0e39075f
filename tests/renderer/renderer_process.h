// Running the renderer as a user runs it, for the tests of the renderer and of its films.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <string>

inline constexpr int kWaitMilliseconds = 120000;

struct RenderRun {
    int exitCode;
    QString standardError;
    QByteArray standardOutput;
};

// Runs the renderer; `inChild` runs in its process just before it starts.
inline RenderRun RunRenderer(const QStringList& arguments, const std::function<void()>& inChild = {})
{
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(QStringLiteral(KVIRLAMO_RENDER_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(kWaitMilliseconds));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()), process.readAllStandardOutput()};
}

// A refusal as the renderer gives one: exit status 2 and one line on standard error.
inline void ExpectOneErrorLine(const RenderRun& run, const std::string& what)
{
    EXPECT_EQ(run.exitCode, 2) << what;
    EXPECT_TRUE(run.standardError.startsWith("kvirlamo-render: ")) << run.standardError.toStdString();
    EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.toStdString();
}
