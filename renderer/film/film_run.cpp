// Carrying out a film that the command line asks for: listing its frames' fields, or drawing its
// frames into numbered PNG files or one PNG stream.
#include "film_run.h"

#include "renderer/film/field_path.h"
#include "renderer/film/frame_pattern.h"
#include "renderer/film/frame_pipeline.h"

#include "fractal/engine/drawing_workers.h"
#include "renderer/output/output_file.h"
#include "renderer/picture/picture_record.h"
#include "renderer/parts/part_join.h"
#include "renderer/png/png_stream.h"
#include "renderer/output/progress_bar.h"
#include "renderer/picture/picture_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::string_view kFilmKeyword = "Kvirlamo film";
// A film holds a few whole frames in memory: 8192x8192 at the most, four times a video's 8K.
constexpr uint64_t kLargestFramePixels = uint64_t(1) << 26;

// One line a frame: its number, then every field as FIELD=TEXT.
int ListFrames(const FieldPath& path, FrameRange range)
{
    for (uint32_t frame = range.first; frame <= range.last; ++frame) {
        std::string line = std::to_string(frame);
        for (const auto& [name, text] : FieldTexts(path.Frame(frame))) {
            line += ' ';
            line += ShellWord(name + "=" + text);
        }
        std::puts(line.c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
}

// What a frame file records: how its picture is drawn, and of which film it is which frame.
std::vector<PngText> FrameTexts(const RenderRequest& request, const ViewFields& fields, uint32_t frame,
                                const std::string& version)
{
    RenderRequest picture = request;
    picture.fields = fields;
    std::string film = "frame " + std::to_string(frame) + " of " + std::to_string(request.film->frames) + ": " +
                       PictureCommand(request) + " --frames " + std::to_string(request.film->frames);
    for (const auto& [name, text] : request.film->to)
        film += " --to " + ShellWord(name + "=" + text);
    std::vector<PngText> texts = TextsOf({"kvirlamo-render " + version, PictureCommand(picture), std::nullopt});
    texts.push_back({std::string(kFilmKeyword), film, false});
    return texts;
}

// Whether the file is a whole PNG that records the same picture as the given texts, of the same film.
bool RecordsTheSameFrame(const std::string& path, const std::vector<PngText>& texts)
{
    const auto found = ReadWholePngTexts(path);
    if (!found)
        return false;
    for (const PngText& text : texts) {
        if (text.keyword == kSoftwareKeyword)
            continue;
        const auto same = [&](const PngText& other) {
            return other.keyword == text.keyword && other.text == text.text;
        };
        if (std::ranges::none_of(*found, same))
            return false;
    }
    return true;
}

} // namespace

int RunFilm(const RenderRequest& request, const std::string& version)
{
    const FilmRequest& film = *request.film;
    auto made = FieldPath::Make(request.fields, film.last, film.frames);
    if (const auto* reason = std::get_if<std::string>(&made))
        return Fail(*reason);
    const FieldPath& path = std::get<FieldPath>(made);
    const FrameRange whole{0, film.frames - 1};
    const FrameRange range = film.only.value_or(whole);
    if (range.last > whole.last)
        return Fail("--only " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                    " lies outside the film's frames 0-" + std::to_string(whole.last));
    if (film.listFrames)
        return ListFrames(path, range);
    if (uint64_t(request.size.width) * request.size.height > kLargestFramePixels)
        return Fail("a film's frames have at most " + std::to_string(kLargestFramePixels) +
                    " pixels (8192x8192); draw a larger picture on its own");

    const bool stream = request.output == "-";
    auto parsed = FramePattern::Parse(stream ? "-" : request.output);
    if (const auto* reason = std::get_if<std::string>(&parsed))
        return Fail(*reason);
    const FramePattern& pattern = std::get<FramePattern>(parsed);
    if (!stream && !pattern.HasFrameNumber() && range.last > range.first)
        return Fail("the frame pattern " + Quoted(request.output) + " has no frame number (such as %05d) for the " +
                    std::to_string(range.last - range.first + 1) + " frames");
    std::optional<DrawingWorkers> workers;
    if (const auto reason = SetUpWorkers(request, workers))
        return Fail(*reason);
    const unsigned threads = workers->Count();
    NoteFallbacks(request.view, request.fields);
    for (const auto& [name, text] : film.to)
        NoteFallback(request.view, name, text);

    std::vector<uint32_t> frames;
    for (uint32_t frame = range.first; frame <= range.last; ++frame)
        if (!request.keepExisting ||
            !RecordsTheSameFrame(pattern.Name(frame), FrameTexts(request, path.Frame(frame), frame, version)))
            frames.push_back(frame);

    OutputFile standardOutput;
    if (stream && !standardOutput.Open("-"))
        return Fail("cannot write to standard output: " + standardOutput.Error());
    std::string fault;
    const auto write = [&](uint32_t frame, const MemoryTarget& pixels) {
        OutputFile file;
        OutputFile& output = stream ? standardOutput : file;
        const std::string name = stream ? "standard output" : pattern.Name(frame);
        const bool written = (stream || output.Open(name)) &&
                             WritePng(pixels.Pixels().data(), pixels.Width(), pixels.Height(),
                                      [&](const uint8_t* bytes, size_t size) { return output.Write(bytes, size); },
                                      threads, FrameTexts(request, path.Frame(frame), frame, version)) &&
                             (stream || output.Commit());
        if (!written)
            fault = "cannot write " + (stream ? name : Quoted(name)) + ": " + output.Error();
        return written;
    };
    FilmDrawn drawn;
    {
        TerminalProgress progress(frames.size(), "frames");
        drawn = DrawFrames(request.view, request.size, frames, [&](uint32_t frame) { return path.Frame(frame); },
                           write, [&](double framesDrawn) { progress.Show(uint64_t(std::floor(framesDrawn))); },
                           *workers);
    }
    if (!drawn.written)
        return Fail(fault);
    if (stream && !standardOutput.Commit())
        return Fail("cannot write to standard output: " + standardOutput.Error());
    if (request.reportTime)
        ReportDrawingTime(std::to_string(frames.size()) + " frames", drawn.drawing, threads);
    return 0;
}
