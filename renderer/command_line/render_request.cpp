// Reading the headless renderer's command line into what it is asked to do.
#include "render_request.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <utility>

const char* const kRenderUsage =
    "usage: kvirlamo-render VIEW [FIELD=TEXT ...] [--size W[xH]] [--part K/N | --frames N --to ...] "
    "[--keep-existing] [--threads N] [--time] [--kernel NAME] -o FILE | kvirlamo-render join -o FILE PART...";

namespace {

constexpr uint32_t kLargestSide = 1000000;
constexpr unsigned kMostThreads = 1024;
constexpr size_t kLongestQuote = 64;
constexpr size_t kQuotedEnds = 30;

struct OptionForm {
    std::string_view name;
    bool takesValue;
    bool repeatable = false;
};

const std::vector<OptionForm> kRenderOptions = {
    {"-o", true},      {"--size", true},          {"--part", true},         {"--threads", true},
    {"--kernel", true}, {"--time", false},        {"--frames", true},       {"--to", true, true},
    {"--only", true},  {"--keep-existing", false}, {"--list-frames", false}};
const std::vector<OptionForm> kJoinOptions = {{"-o", true}};
const char* const kFilmOptions[] = {"--to", "--only", "--list-frames"};

struct SplitArguments {
    std::map<std::string, std::string, std::less<>> options; // name and value ("" for a flag)
    std::vector<std::pair<std::string, std::string>> repeated; // of the options that may be repeated
    std::vector<std::string> operands;
};

// Splits the arguments into options, each given once, as "NAME VALUE" or "--NAME=VALUE", and the
// other arguments; or the reason why they cannot be.
std::variant<SplitArguments, std::string> SplitOptions(const std::vector<std::string>& arguments, size_t first,
                                                       const std::vector<OptionForm>& forms)
{
    SplitArguments split;
    for (size_t i = first; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool negativeNumber = argument.size() > 1 && (std::isdigit(uint8_t(argument[1])) || argument[1] == '.');
        if (argument.size() < 2 || argument[0] != '-' || negativeNumber) {
            split.operands.push_back(argument);
            continue;
        }
        const size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
        const std::string name = argument.substr(0, equals);
        const auto form = std::ranges::find(forms, std::string_view(name), &OptionForm::name);
        if (form == forms.end())
            return "unknown option " + Quoted(name) + "; " + kRenderUsage;
        std::string value;
        if (equals != std::string::npos) {
            if (!form->takesValue)
                return name + " takes no value";
            value = argument.substr(equals + 1);
        } else if (form->takesValue) {
            if (i + 1 == arguments.size())
                return name + " needs a value; " + kRenderUsage;
            value = arguments[++i];
        }
        if (form->repeatable)
            split.repeated.emplace_back(name, value);
        else if (!split.options.emplace(name, value).second)
            return name + " is given more than once";
    }
    return split;
}

std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t least, uint32_t most)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

// WIDTHxHEIGHT, or WIDTH alone with the height in the proportions of the view's stored picture.
std::optional<PictureSize> ParseSize(const std::string& text, View view)
{
    const size_t x = text.find('x');
    const auto width = ParseNumber(std::string_view(text).substr(0, x), 1, kLargestSide);
    if (!width)
        return std::nullopt;
    if (x == std::string::npos) {
        const PictureSize stored = StoredPictureSize(view);
        const uint64_t height = (uint64_t(*width) * stored.height * 2 + stored.width) / (2 * uint64_t(stored.width));
        if (height > kLargestSide)
            return std::nullopt;
        return PictureSize{*width, uint32_t(std::max<uint64_t>(1, height))};
    }
    const auto height = ParseNumber(std::string_view(text).substr(x + 1), 1, kLargestSide);
    if (!height)
        return std::nullopt;
    return PictureSize{*width, *height};
}

std::optional<PartChoice> ParsePart(const std::string& text, uint32_t height)
{
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const auto count = ParseNumber(std::string_view(text).substr(slash + 1), 1, height);
    if (!count)
        return std::nullopt;
    const auto index = ParseNumber(std::string_view(text).substr(0, slash), 0, *count - 1);
    if (!index)
        return std::nullopt;
    return PartChoice{*index, *count};
}

std::optional<FrameRange> ParseFrameRange(std::string_view text)
{
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const auto first = ParseNumber(text.substr(0, dash), 0, UINT32_MAX);
    const auto last = ParseNumber(text.substr(dash + 1), 0, UINT32_MAX);
    if (!first || !last || *first > *last)
        return std::nullopt;
    return FrameRange{*first, *last};
}

std::string ViewName(View view)
{
    constexpr const char* names[] = {"mandelbrot", "julia", "dragon"};
    return names[int(view)];
}

std::string JoinedNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

// Reads the FIELD=TEXT arguments into the request's fields, or the reason why one cannot be.
std::optional<std::string> SetFields(RenderRequest& request, const std::vector<std::string>& operands)
{
    const std::vector<std::string> names = FieldNames(request.view);
    const std::string example = names.front() + "=" + FieldTexts(request.fields).front().second;
    std::vector<std::string> given;
    for (const std::string& operand : operands) {
        const size_t equals = operand.find('=');
        const std::string name = operand.substr(0, equals);
        if (equals == std::string::npos) {
            if (std::ranges::find(names, name) != names.end())
                return "a field is given as FIELD=TEXT: write " + Quoted(name + "=TEXT") + " instead of " +
                       Quoted(name) + " and its text";
            return "unknown argument " + Quoted(operand) + "; a field is given as FIELD=TEXT, such as " + example;
        }
        if (!SetFieldText(request.fields, name, operand.substr(equals + 1)))
            return "the " + ViewName(request.view) + " view has no field " + Quoted(name) + "; its fields are " +
                   JoinedNames(names);
        if (std::ranges::find(given, name) != given.end())
            return "the field " + name + " is given more than once";
        given.push_back(name);
    }
    return std::nullopt;
}

// Reads the film's options into the request, or the reason why they make no film.
std::optional<std::string> ParseFilm(RenderRequest& request,
                                     const std::map<std::string, std::string, std::less<>>& options,
                                     const std::vector<std::pair<std::string, std::string>>& repeated)
{
    FilmRequest film;
    const std::string& frames = options.at("--frames");
    const auto count = ParseNumber(frames, 0, UINT32_MAX);
    if (!count)
        return "--frames " + Quoted(frames) + " is not a whole number of frames";
    film.frames = *count;
    film.last = request.fields;
    for (const auto& [option, value] : repeated) {
        const size_t equals = value.find('=');
        if (equals == std::string::npos)
            return "--to " + Quoted(value) + " is not FIELD=TEXT";
        const std::string name = value.substr(0, equals);
        if (!SetFieldText(film.last, name, value.substr(equals + 1)))
            return "the " + ViewName(request.view) + " view has no field " + Quoted(name) + "; its fields are " +
                   JoinedNames(FieldNames(request.view));
        if (std::ranges::any_of(film.to, [&](const auto& to) { return to.first == name; }))
            return "--to " + Quoted(name) + " is given more than once";
        film.to.emplace_back(name, value.substr(equals + 1));
    }
    if (options.contains("--only")) {
        const std::string& only = options.at("--only");
        film.only = ParseFrameRange(only);
        if (!film.only)
            return "--only " + Quoted(only) + " is not FIRST-LAST, two frame numbers";
    }
    film.listFrames = options.contains("--list-frames");
    request.film = std::move(film);
    return std::nullopt;
}

std::variant<RenderRequest, JoinRequest, RenderInfo, std::string> ParseJoin(const std::vector<std::string>& arguments)
{
    const auto split = SplitOptions(arguments, 1, kJoinOptions);
    if (const auto* reason = std::get_if<std::string>(&split))
        return *reason;
    const auto& [options, repeated, operands] = std::get<SplitArguments>(split);
    if (!options.contains("-o"))
        return std::string("no output file given; ") + kRenderUsage;
    if (operands.empty())
        return std::string("no parts given to join; ") + kRenderUsage;
    return JoinRequest{options.at("-o"), operands};
}

std::variant<RenderRequest, JoinRequest, RenderInfo, std::string> ParseRender(const std::vector<std::string>& arguments)
{
    RenderRequest request;
    const std::string& view = arguments[0];
    if (view == "mandelbrot")
        request.view = View::Mandelbrot;
    else if (view == "julia")
        request.view = View::Julia;
    else if (view == "dragon")
        request.view = View::Dragon;
    else
        return "unknown view " + Quoted(view) + ": choose mandelbrot, julia or dragon, or join";
    request.fields = StoredFields(request.view);
    request.size = StoredPictureSize(request.view);

    const auto split = SplitOptions(arguments, 1, kRenderOptions);
    if (const auto* reason = std::get_if<std::string>(&split))
        return *reason;
    const auto& [options, repeated, operands] = std::get<SplitArguments>(split);
    if (const auto reason = SetFields(request, operands))
        return *reason;
    for (const auto& [name, value] : options) {
        if (name == "-o") {
            request.output = value;
        } else if (name == "--time") {
            request.reportTime = true;
        } else if (name == "--keep-existing") {
            request.keepExisting = true;
        } else if (name == "--kernel") {
            request.kernel = KernelNamed(value);
            if (!request.kernel)
                return "unknown kernel " + Quoted(value) + ": choose scalar, baseline, sse2, avx2, avx512 or neon";
        } else if (name == "--threads") {
            const auto threads = ParseNumber(value, 1, kMostThreads);
            if (!threads)
                return "threads " + Quoted(value) + " is not a number from 1 to " + std::to_string(kMostThreads);
            request.threads = *threads;
        } else if (name == "--size") {
            const auto size = ParseSize(value, request.view);
            if (!size)
                return "size " + Quoted(value) + " is not WIDTH or WIDTHxHEIGHT with sides from 1 to " +
                       std::to_string(kLargestSide);
            request.size = *size;
        }
    }
    const bool film = options.contains("--frames");
    // Captured by name: clang before 16 cannot capture a structured binding.
    const bool filmOnly = !repeated.empty() ||
                          std::ranges::any_of(kFilmOptions, [&options = options](const char* option) {
                              return options.contains(std::string_view(option));
                          });
    if (filmOnly && !film)
        return std::string("--to, --only and --list-frames make a film: give its --frames; ") +
               kRenderUsage;
    if (film) {
        if (const auto reason = ParseFilm(request, options, repeated))
            return *reason;
        if (options.contains("--part"))
            return std::string("--part draws a part of one picture, and --frames a film: give one of them");
    }
    if (options.contains("--part")) { // once the height is known
        const std::string& value = options.at("--part");
        request.part = ParsePart(value, request.size.height);
        if (!request.part)
            return "part " + Quoted(value) + " is not K/N with N from 1 to the height (" +
                   std::to_string(request.size.height) + ") and K from 0 to N-1";
    }
    if (request.output.empty() && !(request.film && request.film->listFrames))
        return std::string("no output file given; ") + kRenderUsage;
    if (request.keepExisting && !request.part && !request.film)
        return "--keep-existing keeps part or frame files already drawn: give --part K/N or --frames N";
    if (request.keepExisting && request.output == "-")
        return "--keep-existing keeps part or frame files, and -o - writes none";
    return request;
}

// One view's line of the help: its name, stored picture size and fields with their stored texts.
std::string HelpLine(View view)
{
    const PictureSize size = StoredPictureSize(view);
    std::string line =
        "  " + ViewName(view) + " (" + std::to_string(size.width) + "x" + std::to_string(size.height) + "):";
    for (const auto& [name, text] : FieldTexts(StoredFields(view)))
        line += " " + name + "=" + text;
    return line + "\n";
}

// One view's fallbacks: "X0 -2, X1 1.2, ...".
std::string FallbackLine(View view)
{
    std::string line = "  " + ViewName(view) + ":";
    for (const std::string& name : FieldNames(view))
        line += " " + name + "=" + FallbackOf(view, name);
    return line + "\n";
}

// Where a text may be cut without splitting a UTF-8 character: not before a continuation byte.
size_t CharacterStart(std::string_view text, size_t at)
{
    while (at > 0 && at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

} // namespace

std::string ShellWord(const std::string& word)
{
    const auto safe = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("._+-=,/:@%").find(c) != std::string_view::npos;
    };
    if (!word.empty() && std::ranges::all_of(word, safe))
        return word;
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Quoted(std::string_view text)
{
    std::string quoted = "'";
    if (text.size() <= kLongestQuote) {
        quoted += text;
    } else {
        quoted += text.substr(0, CharacterStart(text, kQuotedEnds));
        quoted += "...";
        quoted += text.substr(CharacterStart(text, text.size() - kQuotedEnds));
    }
    return quoted + "'";
}

std::string PictureCommand(const RenderRequest& request)
{
    std::string command = ViewName(request.view);
    for (const auto& [name, text] : FieldTexts(request.fields))
        command += " " + ShellWord(name + "=" + text);
    return command + " --size " + std::to_string(request.size.width) + "x" + std::to_string(request.size.height);
}

std::string RenderHelp()
{
    return std::string(kRenderUsage) +
           "\n\n"
           "Draws one VIEW of Kvirlamo (mandelbrot, julia or dragon) without a window, exactly as the\n"
           "window draws it, into an 8-bit RGB PNG file or the frames of a film, or joins parts drawn\n"
           "apart into the whole picture.\n\n"
           "Views, their stored picture sizes and fields with the texts they keep when not given:\n" +
           HelpLine(View::Mandelbrot) + HelpLine(View::Julia) + HelpLine(View::Dragon) +
           "\n"
           "What the fields mean:\n"
           "  X0, X1       the left and right edges of the Mandelbrot window (real parts)\n"
           "  Y0, Y1       its bottom and top edges (imaginary parts); Y1 is the top row\n"
           "  P, Q         the Julia set's constant c = P + Qi; Pd, Qd the dragon's constant lambda\n"
           "  N            the Julia set's limit: a point is stepped while its counter is below N\n"
           "  adderEd, Jaddered, Daddered\n"
           "               the adder: every step adds it to the point's counter, and the Mandelbrot\n"
           "               view's counter is the pixel's colour. It is both the colour step and the\n"
           "               depth: a point is stepped at most about 16777215 / adder times (N / adder\n"
           "               in the Julia set), so a deep window needs a smaller adder.\n"
           "A field is read exactly as the window reads it. A text that is no number takes the window's\n"
           "fallback, and a line on standard error says so:\n" +
           FallbackLine(View::Mandelbrot) + FallbackLine(View::Julia) + FallbackLine(View::Dragon) +
           "\n"
           "Options:\n"
           "  -o FILE        the PNG file to write; '-' for standard output. A regular file is replaced\n"
           "                 only once the picture is complete; a device or FIFO is written into.\n"
           "  --size WIDTH[xHEIGHT]\n"
           "                 the picture's size in pixels, each side from 1 to " +
           std::to_string(kLargestSide) +
           "; the width alone\n"
           "                 takes the height in the proportions of the view's stored picture\n"
           "  --part K/N     draws only part K (from 0) of N equal bands of rows, the last one taking\n"
           "                 the remainder, into a PNG of its own; 'join' makes the whole picture\n"
           "  --keep-existing\n"
           "                 with --part: a part file that is already complete and of this picture\n"
           "                 (as the join checks it) stays as it is, so that a rerun after a failure\n"
           "                 draws only the parts that are missing\n"
           "  --threads N    draws and compresses on N threads instead of one per processor that the\n"
           "                 process may use (its CPU affinity, lowered by a cgroup CPU quota)\n"
           "  --time         prints the drawing time and the number of threads on standard error\n"
           "  --kernel NAME  forces one of the kernels scalar, baseline, sse2, avx2, avx512 (x86-64), neon\n"
           "                 (arm64) instead of the best the processor has; every kernel draws the same\n"
           "                 picture\n"
           "  --option=VALUE works as well as --option VALUE; each option but --to is given at most once\n"
           "  --help         shows this text\n"
           "  --version      shows the version\n\n"
           "The picture is drawn in bands of rows, each compressed while the next is drawn, so memory\n"
           "stays a few tens of megabytes whatever the size. Every PNG records in text chunks the\n"
           "program, the view, every field's text, the size and, for a part, its rows.\n\n"
           "Films:\n"
           "  --frames N     draws a film of N frames: frame 0 from the fields given, the last from the\n"
           "                 same fields with the --to texts. The Mandelbrot window zooms at a constant\n"
           "                 speed about the point that stays in place (a window of the same size pans),\n"
           "                 P, Q, Pd, Qd move in equal steps, the counts geometrically in whole numbers\n"
           "  --to FIELD=TEXT  a field's text in the last frame, once for each field that moves\n"
           "  -o PATTERN     the frame files, with a frame number as in zoom-%05d.png (%% for a '%');\n"
           "                 '-' writes the frames one after another to standard output as a PNG stream\n"
           "  --only A-B     draws frames A to B only, named as in the whole film\n"
           "  --keep-existing  keeps a frame file already there that records the same film and frame\n"
           "  --list-frames  prints each frame's number and fields as FIELD=TEXT, and draws nothing\n"
           "Each frame is the picture that its fields alone draw; each file appears only when complete.\n\n"
           "join -o FILE PART...\n"
           "                 joins the parts of one picture, in any order, into the whole picture,\n"
           "                 without compressing anything again; a missing, repeated or overlapping part,\n"
           "                 a part of another picture or a damaged file is an error\n\n"
           "A wrong argument, a bad part or a failed write gives one line on standard error, exit\n"
           "status 2, and no file.\n\n"
           "Examples:\n"
           "  kvirlamo-render julia P=-0.8 Q=0.156 N=64 --size 1200 -o julia.png\n"
           "  kvirlamo-render mandelbrot --size 24000 --part 0/2 -o p0.png   (and --part 1/2 -o p1.png)\n"
           "  kvirlamo-render join -o poster.png p1.png p0.png\n"
           "  kvirlamo-render julia P=-0.8 Q=0.156 --size 640x480 --frames 120 --to P=-0.123 --to Q=0.745 \\\n"
           "      -o - | ffmpeg -f image2pipe -framerate 30 -i - -pix_fmt yuv420p morph.mp4\n";
}

std::variant<RenderRequest, JoinRequest, RenderInfo, std::string> ParseCommandLine(
    const std::vector<std::string>& arguments)
{
    if (std::ranges::find(arguments, "--help") != arguments.end() || std::ranges::find(arguments, "-h") != arguments.end())
        return RenderInfo::Help;
    if (std::ranges::find(arguments, "--version") != arguments.end())
        return RenderInfo::Version;
    if (arguments.empty())
        return std::string("no view given; ") + kRenderUsage;
    if (arguments[0] == "join")
        return ParseJoin(arguments);
    return ParseRender(arguments);
}
