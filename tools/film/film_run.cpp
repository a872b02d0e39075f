// Carrying out a film that the command line asks for: listing its frames' fields, or drawing its
// frames into numbered PNG files or one PNG stream.
#include "film_run.h"

#include "field_path.h"
#include "frame_pattern.h"
#include "frame_pipeline.h"

#include "tools/output_file.h"
#include "tools/png_writer.h"
#include "tools/progress_bar.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr auto kQuietTime = std::chrono::seconds(1);

// A text given back to a shell as one word: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& text)
{
    // An empty text counts as not plain: unquoted, it would vanish from the command line instead
    // of being an empty word.
    const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789+-.,_=/:%@") == std::string::npos;
    if (plain)
        return text;
    std::string quoted = "'";
    // Within single quotes a shell takes everything literally except the quote itself, so each one
    // closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// One line a frame: its number, then every field as FIELD=TEXT.
std::optional<std::string> ListFrames(const FieldPath& path, FrameRange range)
{
    // The loop ends only if `range.last` is below UINT32_MAX, as the counter would otherwise wrap
    // to 0. RunFilm's check against the last frame ensures this for a film of at least one frame.
    for (uint32_t frame = range.first; frame <= range.last; ++frame) {
        std::string line = std::to_string(frame);
        for (const std::string& argument : FieldArguments(path.Frame(frame)))
            line += " " + ShellWord(argument);
        std::puts(line.c_str());
    }
    // `puts` may leave lines in the buffer, so a write error can first appear at this flush.
    if (std::fflush(stdout) != 0)
        return "cannot write to standard output";
    return std::nullopt;
}

// The frames drawn so far and the time left, on a terminal, once the film has run a second.
class FrameProgress {
public:
    // With stderr redirected to a file or pipe, no bar is drawn into it.
    explicit FrameProgress(size_t frames) : frames_(frames), shown_(isatty(STDERR_FILENO) == 1) {}
    ~FrameProgress() { bar_.Clear(); }

    void Show(double framesDrawn)
    {
        const std::chrono::duration<double> elapsed = Clock::now() - start_;
        if (!shown_ || elapsed < kQuietTime)
            return;
        // The bar takes whole numbers while frames advance by fractions, so each frame counts as
        // 1000 steps: 2.5 of 10 frames is shown as 2500 of 10000.
        bar_.Show(uint64_t(framesDrawn * kSteps), uint64_t(frames_) * kSteps);
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr uint64_t kSteps = 1000;
    const size_t frames_;
    const bool shown_;
    const Clock::time_point start_ = Clock::now();
    ProgressBar bar_{stderr};
};

} // namespace

std::optional<std::string> RunFilm(const RenderRequest& request)
{
    // The caller must have checked that the request holds a film.
    const FilmRequest& film = *request.film;
    auto made = FieldPath::Make(request.fields, film.last, film.frames);
    if (const auto* reason = std::get_if<std::string>(&made))
        return *reason;
    const FieldPath& path = std::get<FieldPath>(made);
    // Frames are numbered from 0, so a film of 100 has 99 as its last.
    const FrameRange whole{0, film.frames - 1};
    const FrameRange range = film.only.value_or(whole);
    if (range.last > whole.last)
        return "--only " + std::to_string(range.first) + "-" + std::to_string(range.last) +
               " lies outside the film's frames 0-" + std::to_string(whole.last);
    // Listing returns before the output name is parsed, so it does not depend on a usable frame
    // pattern.
    if (film.listFrames)
        return ListFrames(path, range);

    const bool stream = request.output == "-";
    auto parsed = FramePattern::Parse(stream ? "-" : request.output);
    if (const auto* reason = std::get_if<std::string>(&parsed))
        return *reason;
    const FramePattern& pattern = std::get<FramePattern>(parsed);
    // Without a number every frame would get the same file name. A single frame, such as the range
    // 5-5, may still use a fixed name.
    if (!stream && !pattern.HasFrameNumber() && range.last > range.first)
        return "the frame pattern " + Quoted(request.output) + " has no frame number (such as %05d) for the " +
               std::to_string(range.last - range.first + 1) + " frames";
    if (stream && film.keepExisting)
        return "--keep-existing keeps frame files, and -o - writes none";

    std::vector<uint32_t> frames;
    for (uint32_t frame = range.first; frame <= range.last; ++frame)
        frames.push_back(frame);

    // In stream mode this one output stays open across all frames, so their PNGs follow one
    // another in it; otherwise it is never opened.
    OutputFile standardOutput;
    if (stream && !standardOutput.Open("-"))
        return "cannot write to standard output: " + standardOutput.Error();
    std::string fault;
    const auto write = [&](uint32_t frame, const MemoryTarget& pixels) {
        OutputFile file;
        OutputFile& output = stream ? standardOutput : file;
        const std::string name = stream ? "standard output" : pattern.Name(frame);
        // A file is opened, written and committed in that order, and a failure skips the later
        // steps, so an incomplete frame is not committed. A stream skips the open and commit here,
        // because RunFilm does both once around the whole film.
        const bool written = (stream || output.Open(name)) &&
                             WritePng(pixels.Pixels().data(), pixels.Width(), pixels.Height(),
                                      [&](const uint8_t* bytes, size_t size) { return output.Write(bytes, size); }) &&
                             (stream || output.Commit());
        // The reason is kept outside the lambda because a frame's own `file`, which holds the
        // error, is gone when the lambda returns.
        if (!written)
            fault = "cannot write " + (stream ? name : Quoted(name)) + ": " + output.Error();
        return written;
    };
    FilmDrawn drawn;
    {
        // The inner scope destroys the progress object, and so clears the bar, before a fault is
        // returned or the timing line goes to stderr.
        FrameProgress progress(frames.size());
        drawn = DrawFrames(request.view, request.size, frames, [&](uint32_t frame) { return path.Frame(frame); },
                           write, [&](double framesDrawn) { progress.Show(framesDrawn); });
    }
    if (!drawn.written)
        return fault;
    if (stream && !standardOutput.Commit())
        return "cannot write to standard output: " + standardOutput.Error();
    if (request.reportTime)
        std::fprintf(stderr, "%zu frames drawn in %.1f ms\n", frames.size(), drawn.drawing.count() * 1000);
    return std::nullopt;
}
