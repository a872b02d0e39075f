// kvirlamo-render: draws one view without a window, exactly as the window would, into a PNG file.
#include "output_file.h"
#include "png_writer.h"
#include "render_host.h"
#include "render_request.h"

#include "film/film_run.h"

#include "fractal/frame/progressive_frame.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every failure ends with this status through Fail, failed writes as well as bad arguments.
constexpr int kUsageError = 2;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "kvirlamo-render: %s\n", message.c_str());
    return kUsageError;
}

int ShowInfo(RenderInfo info)
{
    if (info == RenderInfo::Help)
        std::fputs(RenderHelp().c_str(), stdout);
    else
        std::puts("kvirlamo-render " KVIRLAMO_VERSION);
    // Output to stdout is buffered, so success is reported only once the flush has gone through.
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
}

} // namespace

int main(int argc, char** argv)
{
    const auto parsed = ParseRenderRequest(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* reason = std::get_if<std::string>(&parsed))
        return Fail(*reason);
    if (const auto* info = std::get_if<RenderInfo>(&parsed))
        return ShowInfo(*info);
    const RenderRequest& request = std::get<RenderRequest>(parsed);

    // The kernel is chosen before the film branch, so it applies to films and single pictures
    // alike.
    if (request.kernel && !UseKernel(*request.kernel))
        return Fail("this processor cannot run the kernel '" + std::string(KernelName(*request.kernel)) + "'");
    if (request.film) {
        const auto fault = RunFilm(request);
        return fault ? Fail(*fault) : 0;
    }

    OutputFile output;
    // The error is read when the lambda is called, so the same lambda serves a failed open, write
    // or commit.
    const auto cannotWrite = [&] { return Fail("cannot write " + Quoted(request.output) + ": " + output.Error()); };
    // Opening comes before drawing, so an output that cannot be opened is reported without first
    // spending the drawing time.
    if (!output.Open(request.output))
        return cannotWrite();

    RenderHost host(request.view, request.size);
    // RunFrame is not given the fields; what is read here reaches it through state outside `main`,
    // so this call has to come first.
    ReadRequestFields(request);
    RunFrame(request.view, host);
    host.FinishProgress();
    if (request.reportTime)
        std::fprintf(stderr, "drawn in %.1f ms\n", host.DrawingMilliseconds());

    const MemoryTarget& bitmap = host.Bitmap();
    const bool written = WritePng(bitmap.Pixels().data(), bitmap.Width(), bitmap.Height(),
                                  [&](const uint8_t* bytes, size_t size) { return output.Write(bytes, size); });
    // Commit is reached only after the whole PNG was written; a failed write returns without it.
    if (!written || !output.Commit())
        return cannotWrite();
    return 0;
}
