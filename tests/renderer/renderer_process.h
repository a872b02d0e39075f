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

// What a run of the renderer, or of a program that runs it, said and how it ended.
struct RenderRun {
    int exitCode; // -1 when the program did not end by itself
    QString standardError;
    QByteArray standardOutput;
};

// Runs a program; `inChild` runs in its process just before it starts.
inline RenderRun RunProgram(const QString& program, const QStringList& arguments,
                            const std::function<void()>& inChild = {})
{
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(program, arguments);
    const bool ended = process.waitForFinished(kWaitMilliseconds) && process.exitStatus() == QProcess::NormalExit;
    EXPECT_TRUE(ended) << program.toStdString() << " did not end by itself";
    return {ended ? process.exitCode() : -1, QString::fromUtf8(process.readAllStandardError()),
            process.readAllStandardOutput()};
}

inline RenderRun RunRenderer(const QStringList& arguments, const std::function<void()>& inChild = {})
{
    return RunProgram(QStringLiteral(KVIRLAMO_RENDER_PATH), arguments, inChild);
}

// A refusal as the renderer gives one: exit status 2 and one line on standard error.
inline void ExpectOneErrorLine(const RenderRun& run, const std::string& what)
{
    EXPECT_EQ(run.exitCode, 2) << what;
    EXPECT_TRUE(run.standardError.startsWith("kvirlamo-render: ")) << run.standardError.toStdString();
    EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.toStdString();
}
