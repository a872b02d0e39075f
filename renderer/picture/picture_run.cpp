// Carrying out what the command line asks: drawing a picture or a part into a PNG.
#include "picture_run.h"

#include "renderer/picture/band_drawing.h"
#include "renderer/output/output_file.h"
#include "renderer/picture/picture_record.h"
#include "renderer/parts/part_join.h"
#include "renderer/output/progress_bar.h"

#include "fractal/engine/usable_processors.h"

#include <chrono>
#include <cstdio>

namespace {

// A Mandelbrot picture of one colour is most often a window deeper than its adder lets the points be
// stepped; a Julia set's or dragon's, a constant whose points all escape, or a depth too small.
void NoteOneColor(const RenderRequest& request, uint32_t color)
{
    const std::string adder = AdderFieldName(request.view);
    const std::string hint =
        request.view == View::Mandelbrot
            ? "a deep window needs more steps than the adder allows (about 16777215 / adder): try a smaller " + adder
        : request.view == View::Julia ? "try another constant, or more steps: a larger N or a smaller " + adder
                                      : "try another constant, or more steps: a smaller " + adder;
    std::fprintf(stderr, "kvirlamo-render: every pixel has the one colour #%06X; %s\n", unsigned(color), hint.c_str());
}

} // namespace

int Fail(const std::string& message)
{
    std::fprintf(stderr, "kvirlamo-render: %s\n", message.c_str());
    return kUsageError;
}

void NoteFallback(View view, const std::string& name, const std::string& text)
{
    if (!IsNumberOfField(view, name, text))
        std::fprintf(stderr, "kvirlamo-render: %s %s is no number; it takes the fallback %s\n", name.c_str(),
                     Quoted(text).c_str(), FallbackOf(view, name).c_str());
}

void NoteFallbacks(View view, const ViewFields& fields)
{
    for (const auto& [name, text] : FieldTexts(fields))
        NoteFallback(view, name, text);
}

void ReportDrawingTime(const std::string& what, std::chrono::duration<double> drawing, unsigned threads)
{
    std::fprintf(stderr, "%s%sdrawn in %.1f ms by %u thread%s\n", what.c_str(), what.empty() ? "" : " ",
                 drawing.count() * 1000, threads, threads == 1 ? "" : "s");
}

std::optional<std::string> SetUpWorkers(const RenderRequest& request, std::optional<DrawingWorkers>& workers)
{
    const Kernel kernel = request.kernel.value_or(BestKernel());
    if (!KernelSupported(kernel))
        return "this processor cannot run the kernel '" + std::string(KernelName(kernel)) + "'";
    workers.emplace(request.threads != 0 ? request.threads : UsableProcessors(), kernel);
    return std::nullopt;
}

int RunRender(const RenderRequest& request, const std::string& version)
{
    std::optional<DrawingWorkers> workers;
    if (const auto reason = SetUpWorkers(request, workers))
        return Fail(*reason);
    const unsigned threads = workers->Count();

    const auto [width, height] = request.size;
    PictureRecord record{"kvirlamo-render " + version, PictureCommand(request), std::nullopt};
    RowRange rows{0, height};
    if (request.part) {
        rows = PartRows(height, request.part->index, request.part->count);
        record.part = PicturePart{request.part->index, request.part->count, rows, height};
    }
    if (request.keepExisting && IsCompletePart(request.output, record)) {
        std::fprintf(stderr, "kvirlamo-render: kept %s, already a complete %s\n", Quoted(request.output).c_str(),
                     PartText(*record.part).c_str());
        return 0;
    }

    OutputFile output;
    const auto cannotWrite = [&] { return Fail("cannot write " + Quoted(request.output) + ": " + output.Error()); };
    if (!output.Open(request.output))
        return cannotWrite();
    NoteFallbacks(request.view, request.fields);

    DrawParameters params;
    ReadViewFields(request.fields, params);
    ApplyPresets(request.view, params);
    const DrawingSetup whole = PrepareDrawing(request.view, params, width, height);
    BandsDrawn drawn;
    bool written = false;
    {
        PngStream stream([&](const uint8_t* bytes, size_t size) { return output.Write(bytes, size); }, width,
                         rows.count, TextsOf(record), request.part ? StreamEnd::Joinable : StreamEnd::Whole, threads);
        TerminalProgress progress(rows.count, "rows");
        drawn = DrawInBands(whole, rows, BandRows(width), stream, *workers,
                            [&] { progress.Show(stream.RowsWritten()); });
        written = drawn.handedOver && stream.Finish();
        if (!written && stream.OutOfMemory())
            return Fail("out of memory while compressing " + Quoted(request.output));
    }
    if (!written || !output.Commit())
        return cannotWrite();
    if (request.reportTime)
        ReportDrawingTime("", drawn.drawing, threads);
    if (drawn.onlyColor && rows.count * uint64_t(width) > 1)
        NoteOneColor(request, *drawn.onlyColor);
    return 0;
}
