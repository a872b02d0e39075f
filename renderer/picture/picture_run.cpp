// Carrying out what a command asks of one picture: drawing it, or a part of it, into a PNG.
#include "picture_run.h"

#include "renderer/deep/deep_drawing.h"
#include "renderer/output/messages.h"
#include "renderer/output/output_file.h"
#include "renderer/output/progress_bar.h"
#include "renderer/picture/band_drawing.h"
#include "renderer/picture/one_color.h"
#include "renderer/picture/picture_record.h"
#include "renderer/png/png_check.h"

#include "fractal/engine/drawing_workers.h"

#include <optional>

// Draws one picture, or one part's rows of it, into a PNG and returns the exit status. The workers
// come first, then the record of what is drawn, which also decides whether an existing file is
// kept. The rows then flow in bands from the deep or the ordinary drawing into a PngStream, whose
// bytes go to the output file. The file is committed only after the stream has finished, and the
// timing and one-colour notes follow the commit.
int RunRender(const PictureRequest& request, const std::string& version)
{
    std::optional<DrawingWorkers> workers;
    if (const auto reason = SetUpWorkers(request.workers, workers))
        return Fail(*reason);
    const unsigned threads = workers->Count();

    const auto [width, height] = request.picture.size;
    PictureRecord record{"kvirlamo-render " + version, PictureCommand(request.picture), std::nullopt};
    RowRange rows{0, height};
    if (request.part) {
        // With 4864 rows, index 3 of 8 gives 608 rows from row 1824; without a part the range
        // stays the whole height.
        rows = PartRows(height, request.part->index, request.part->count);
        record.part = PicturePart{request.part->index, request.part->count, rows, height};
    }
    const StreamEnd end = request.part ? StreamEnd::Joinable : StreamEnd::Whole;
    // Looked at before the output is opened, so a kept file is not opened for writing.
    if (request.keepExisting && IsCompletePng(request.output, width, rows.count, TextsOf(record), end)) {
        Note("kept " + Quoted(request.output) + ", already a complete " + PartText(*record.part));
        return 0;
    }

    OutputFile output;
    const auto cannotWrite = [&] { return Fail("cannot write " + Quoted(request.output) + ": " + output.Error()); };
    if (!output.Open(request.output))
        return cannotWrite();
    const View view = request.picture.view;
    NoteFallbacks(view, request.picture.fields);

    const DrawParameters params = PictureParameters(request.picture.fields);
    // The deep picture's reference orbit is the whole window's, whichever part is drawn.
    std::optional<DeepPicture> deep;
    const auto deepWindow = DeepWindowOf(view, request.picture.fields, request.picture.size);
    if (const auto* reason = std::get_if<std::string>(&deepWindow))
        return Fail(*reason);
    if (const auto* window = std::get_if<DeepWindow>(&deepWindow)) {
        deep.emplace(*window);
        NoteDeepDrawing(*deep);
    }
    BandsDrawn drawn;
    {
        // The stream takes the height of the part, not of the picture, and writes through output,
        // which has to outlive it.
        PngStream stream([&](const uint8_t* bytes, size_t size) { return output.Write(bytes, size); }, width,
                         rows.count, TextsOf(record), end, threads, PictureColors(request.picture, params.adder));
        TerminalProgress progress(rows.count, "rows");
        const auto showProgress = [&] { progress.Show(stream.RowsWritten()); };
        if (deep)
            drawn = DrawBands(rows, BandRows(width), width, stream, DeepBands(*deep, threads, showProgress));
        else
            drawn = DrawInBands(PrepareDrawing(view, params, width, height), rows, BandRows(width), stream, *workers,
                                showProgress);
        // When a band was not handed over, Finish is not called and the stream's fault gives the
        // message.
        if (!drawn.handedOver || !stream.Finish())
            return Fail(WriteFaultMessage(stream.Fault(), Quoted(request.output), output.Error()));
    }
    if (!output.Commit())
        return cannotWrite();
    if (request.reportTime) {
        ReportDrawingTime("", drawn.drawing, threads);
        if (deep)
            ReportDeepCounts(*deep, drawn.drawing);
    }
    // A single pixel has one colour anyway. The product is taken in 64 bits: 65536 x 65536 pixels
    // would wrap to 0 in 32.
    if (drawn.onlyColor && rows.count * uint64_t(width) > 1)
        Note("every pixel has the one colour " + ColorText(*drawn.onlyColor) + "; " +
             (deep ? DeepOneColorReason(*deep, params.adder, *drawn.onlyColor)
                   : OneColorReason(view, params, *drawn.onlyColor)));
    return 0;
}
