// Carrying out a film that the command line asks for: listing its frames' fields, or drawing its
// frames into numbered PNG files or one PNG stream.
#include "film_run.h"

#include "renderer/film/field_path.h"
#include "renderer/film/frame_pattern.h"
#include "renderer/film/frame_pipeline.h"

#include "renderer/output/messages.h"
#include "renderer/output/output_file.h"
#include "renderer/output/progress_bar.h"
#include "renderer/picture/one_color.h"
#include "renderer/picture/picture_record.h"
#include "renderer/png/png_check.h"
#include "renderer/png/png_stream.h"

#include "renderer/deep/deep_drawing.h"

#include "fractal/engine/worker_pool.h"

#include <cmath>
#include <cstdio>

namespace {

// Names the text in which FrameTexts records the film. That text is also part of what keepExisting
// checks a file against.
constexpr std::string_view kFilmKeyword = "Kvirlamo film";
// A film holds a few whole frames in memory: 8192x8192 at the most, four times a video's 8K.
constexpr uint64_t kLargestFramePixels = uint64_t(1) << 26;

// One line a frame: its number, then every field as FIELD=TEXT.
int ListFrames(const FieldPath& path, FrameRange range)
{
    // The last frame is at most frames - 1, which is below the largest uint32_t, so the counter
    // passes it without wrapping and the loop ends.
    for (uint32_t frame = range.first; frame <= range.last; ++frame) {
        std::string line = std::to_string(frame);
        for (const auto& [name, text] : FieldTexts(path.Frame(frame))) {
            line += ' ';
            line += ShellWord(name + "=" + text);
        }
        std::puts(line.c_str());
    }
    // Output is buffered, so a full disk or a closed pipe may show only at this flush.
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
}

// What a frame file records: how its picture is drawn, and of which film it is which frame.
std::vector<PngText> FrameTexts(const FilmRequest& request, const ViewFields& fields, uint32_t frame,
                                const std::string& version)
{
    // A copy, because two commands are recorded: one that draws this frame alone, from its own
    // fields, and the film's, which needs the first frame's picture unchanged.
    Picture picture = request.first.picture;
    picture.fields = fields;
    // For frame 3 of 10 this starts "frame 3 of 10: ", then come the first picture's command, "
    // --frames 10" and a --to for each field as it was given, not as it was read.
    std::string film = "frame " + std::to_string(frame) + " of " + std::to_string(request.frames) + ": " +
                       PictureCommand(request.first.picture) + " --frames " + std::to_string(request.frames);
    for (const auto& [name, text] : request.to)
        film += " --to " + ShellWord(name + "=" + text);
    std::vector<PngText> texts = TextsOf({"kvirlamo-render " + version, PictureCommand(picture), std::nullopt});
    texts.push_back({std::string(kFilmKeyword), film, false});
    return texts;
}

// "frame 4", "frames 0-3, 7": the frames, in order, with runs written as ranges.
std::string FramesText(const std::vector<uint32_t>& frames)
{
    std::string text = frames.size() == 1 ? "frame " : "frames ";
    for (size_t i = 0; i < frames.size(); ++i) {
        // Needs the frames in ascending order. For 0, 1, 2, 3, 7 the first run ends at index 3 and
        // is written "0-3"; the outer loop goes on at index 4 and adds ", 7".
        size_t end = i;
        while (end + 1 < frames.size() && frames[end + 1] == frames[end] + 1)
            ++end;
        if (i > 0)
            text += ", ";
        text += std::to_string(frames[i]);
        if (end > i) {
            text += '-';
            text += std::to_string(frames[end]);
        }
        // Skips the rest of the run; the loop's own increment then moves to the first frame after
        // it.
        i = end;
    }
    return text;
}

// Says once which frames came out of one colour, and why the first of them did.
void NoteOneColorFrames(const FieldPath& path, View view, PictureSize size,
                        const std::vector<std::pair<uint32_t, uint32_t>>& frameColors, size_t drawnFrames)
{
    // A picture of a single pixel has one colour in any case, so a note about it would tell
    // nothing.
    if (frameColors.empty() || uint64_t(size.width) * size.height < 2)
        return;
    std::vector<uint32_t> frames;
    for (const auto& [frame, color] : frameColors)
        frames.push_back(frame);
    const auto [first, color] = frameColors.front();
    // Only the frame numbers and colours were kept, so the first such frame's fields are worked
    // out again from the path.
    const DrawParameters params = PictureParameters(path.Frame(first));
    Note(FramesText(frames) + " (" + std::to_string(frames.size()) + " of the " + std::to_string(drawnFrames) +
         " drawn) " + (frames.size() == 1 ? "has" : "have") + " every pixel of one colour, " +
         (frames.size() == 1 ? "" : "the first ") + ColorText(color) + "; " +
         OneColorReason(view, params, color));
}

// Says which frames lie past the doubles and are drawn deep, and at how many bits; or the reason why
// one of them cannot be drawn.
std::optional<std::string> CheckDeepFrames(const FieldPath& path, PictureSize size, const std::vector<uint32_t>& frames)
{
    std::vector<uint32_t> deepFrames;
    mpfr_prec_t fewestBits = 0, mostBits = 0;
    for (const uint32_t frame : frames) {
        // The fixed view does no harm to other films: their fields are not MandelbrotFields, so
        // DeepWindowOf gives nothing and no note is written.
        const auto deep = DeepWindowOf(View::Mandelbrot, path.Frame(frame), size);
        // The first frame that cannot be drawn ends the check, and RunFilm then stops before it
        // draws any.
        if (const auto* reason = std::get_if<std::string>(&deep))
            return "frame " + std::to_string(frame) + ": " + *reason;
        const auto* window = std::get_if<DeepWindow>(&deep);
        if (window == nullptr)
            continue;
        const mpfr_prec_t bits = DeepBits(*window);
        // The minimum starts from the first deep frame, as the initial 0 would win every
        // comparison; the maximum can start from 0.
        fewestBits = deepFrames.empty() ? bits : std::min(fewestBits, bits);
        mostBits = std::max(mostBits, bits);
        deepFrames.push_back(frame);
    }
    if (!deepFrames.empty())
        Note(FramesText(deepFrames) + (deepFrames.size() == 1 ? " lies" : " lie") +
             " past the doubles and " + (deepFrames.size() == 1 ? "is" : "are") + " drawn deep, at " +
             (fewestBits == mostBits ? std::to_string(mostBits)
                                     : std::to_string(fewestBits) + " to " + std::to_string(mostBits)) +
             " bits");
    return std::nullopt;
}

} // namespace

// The checks run before any output is opened, so a film that is refused leaves no files. The order
// matters: the path proves that there are at least two frames, the range depends on that, and
// listing comes before the limits that concern only drawing.
int RunFilm(const FilmRequest& film, const std::string& version)
{
    const PictureRequest& request = film.first;
    const View view = request.picture.view;
    auto made = FieldPath::Make(request.picture.fields, film.last, film.frames, request.picture.size);
    if (const auto* reason = std::get_if<std::string>(&made))
        return Fail(*reason);
    // A reference into made, which therefore has to live as long as the path is used, also inside
    // the lambdas below.
    const FieldPath& path = std::get<FieldPath>(made);
    // Cannot wrap, since FieldPath::Make has refused fewer than two frames.
    const FrameRange whole{0, film.frames - 1};
    const FrameRange range = film.only.value_or(whole);
    if (range.last > whole.last)
        return Fail("--only " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                    " lies outside the film's frames 0-" + std::to_string(whole.last));
    if (film.listFrames)
        return ListFrames(path, range);
    const PictureSize size = request.picture.size;
    // The product is taken in 64 bits: in 32 bits, 65536x65536 would wrap to 0 and pass.
    if (uint64_t(size.width) * size.height > kLargestFramePixels)
        return Fail("a film's frames have at most " + std::to_string(kLargestFramePixels) +
                    " pixels (8192x8192); draw a larger picture on its own");

    const bool stream = request.output == "-";
    auto parsed = FramePattern::Parse(stream ? "-" : request.output);
    if (const auto* reason = std::get_if<std::string>(&parsed))
        return Fail(*reason);
    const FramePattern& pattern = std::get<FramePattern>(parsed);
    // Without a number all frames would go to one file name, each replacing the one before. A
    // single frame may do without.
    if (!stream && !pattern.HasFrameNumber() && range.last > range.first)
        return Fail("the frame pattern " + Quoted(request.output) + " has no frame number (such as %05d) for the " +
                    std::to_string(range.last - range.first + 1) + " frames");
    std::optional<DrawingWorkers> workers;
    if (const auto reason = SetUpWorkers(request.workers, workers))
        return Fail(*reason);
    const unsigned threads = workers->Count();
    // The last frame takes every field without a --to from the first, so only the --to texts are
    // looked at in addition; going through all its fields would repeat notes.
    NoteFallbacks(view, request.picture.fields);
    for (const auto& [name, text] : film.to)
        NoteFallback(view, name, text);

    std::vector<uint32_t> frames;
    // Without keepExisting no file is looked at. With it, a frame is left out only when its file
    // is a complete PNG of this size that passes the check against the texts this run would write.
    // The list stays ascending, as FramesText needs.
    for (uint32_t frame = range.first; frame <= range.last; ++frame)
        if (!request.keepExisting ||
            !IsCompletePng(pattern.Name(frame), request.picture.size.width, request.picture.size.height,
                           FrameTexts(film, path.Frame(frame), frame, version), StreamEnd::Whole))
            frames.push_back(frame);

    // Only the frames still to be drawn are checked, so those kept from an earlier run cannot stop
    // the film.
    if (const auto reason = CheckDeepFrames(path, size, frames))
        return Fail(*reason);

    // One output for all the frames of a stream: opened once here and committed once after the
    // last frame, while numbered files are opened and committed one by one in write.
    OutputFile standardOutput;
    if (stream && !standardOutput.Open("-"))
        return Fail("cannot write to standard output: " + standardOutput.Error());
    std::string fault;
    std::vector<std::pair<uint32_t, uint32_t>> oneColorFrames; // frame and colour, on the writer thread
    const auto write = [&](uint32_t frame, const MemoryTarget& pixels) {
        // The colour is noted before the frame is written, so a frame whose writing fails is in
        // the list too; RunFilm then returns before the list is used.
        if (const auto color = OnlyColor(pixels.Pixels()))
            oneColorFrames.emplace_back(frame, *color);
        OutputFile file;
        // The local file serves one frame and goes away with it; a stream's frames follow one
        // another in the shared output.
        OutputFile& output = stream ? standardOutput : file;
        const std::string name = stream ? "standard output" : pattern.Name(frame);
        std::optional<PngFault> failed;
        // Refused stands for a failure of the output itself, here and at the commit, and the
        // message takes its detail from output.Error(). Once failed is set, the later steps are
        // skipped.
        if (!stream && !output.Open(name))
            failed = PngFault::Refused();
        if (!failed)
            failed = WritePng(pixels.Pixels().data(), pixels.Width(), pixels.Height(),
                              [&](const uint8_t* bytes, size_t size) { return output.Write(bytes, size); }, threads,
                              FrameTexts(film, path.Frame(frame), frame, version),
                              PictureColors(request.picture, PictureParameters(path.Frame(frame)).adder));
        // Committed only after the whole PNG has been written without a fault.
        if (!failed && !stream && !output.Commit())
            failed = PngFault::Refused();
        // The fault text is kept outside the lambda because only the result goes back to
        // DrawFrames; RunFilm reads it when drawn.written is false.
        if (failed)
            fault = WriteFaultMessage(*failed, stream ? name : Quoted(name), output.Error());
        return !failed;
    };
    FilmDrawn drawn;
    {
        // The block ends the progress display before any later message is written. The floor
        // counts a frame only once it is finished: 2.9 frames drawn show as 2.
        TerminalProgress progress(frames.size(), "frames");
        drawn = DrawFrames(view, size, frames, [&](uint32_t frame) { return path.Frame(frame); },
                           write, [&](double framesDrawn) { progress.Show(uint64_t(std::floor(framesDrawn))); },
                           *workers);
    }
    if (!drawn.written)
        return Fail(fault);
    if (stream && !standardOutput.Commit())
        return Fail("cannot write to standard output: " + standardOutput.Error());
    // The number is that of the frames drawn in this run, without those that keepExisting left
    // alone.
    if (request.reportTime)
        ReportDrawingTime(std::to_string(frames.size()) + " frames", drawn.drawing, threads);
    NoteOneColorFrames(path, view, size, oneColorFrames, frames.size());
    return 0;
}
