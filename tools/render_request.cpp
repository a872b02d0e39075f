// Reading the headless renderer's command line into a render request.
#include "render_request.h"

#include <algorithm>
#include <charconv>
#include <utility>

// Turns the argument list into a request, a wish for information or an error text, without drawing
// or printing anything. The first argument picks the view and with it the struct held in
// ViewFields; this must come first, because each later FIELD=TEXT is looked up in that struct's
// name table. The same tables serve the parser, the help and FieldArguments, so a field added to
// one is accepted, listed and written out alike. Texts are stored unread; ReadRequestFields passes
// them on to be read as numbers.
const char* const kRenderUsage =
    "usage: kvirlamo-render mandelbrot|julia|dragon [FIELD=TEXT ...] [--size WxH] [--time] "
    "[--kernel scalar|baseline|sse2|avx2|avx512|neon] [--frames N --to FIELD=TEXT ... [--only A-B] "
    "[--keep-existing] [--list-frames]] -o FILE.png|PATTERN";

namespace {

constexpr uint32_t kLargestSide = 16384;
// A text of up to 64 bytes stays whole. A longer one shows about 30 + 3 + 30 bytes, and as 65 is
// more than twice 30 the two ends cannot overlap.
constexpr size_t kLongestQuote = 64;
constexpr size_t kQuotedEnds = 30;

// Pairs a field's name with a pointer to the member that holds its text, so that one loop can
// serve all three field structs.
template <typename Fields>
using FieldTable = std::vector<std::pair<const char*, std::string Fields::*>>;

const FieldTable<MandelbrotFields> kMandelbrotFieldNames = {{"X0", &MandelbrotFields::X0},
                                                            {"X1", &MandelbrotFields::X1},
                                                            {"Y0", &MandelbrotFields::Y0},
                                                            {"Y1", &MandelbrotFields::Y1},
                                                            {"adderEd", &MandelbrotFields::adderEd}};
const FieldTable<JuliaFields> kJuliaFieldNames = {{"P", &JuliaFields::P},
                                                  {"Q", &JuliaFields::Q},
                                                  {"N", &JuliaFields::N},
                                                  {"Jaddered", &JuliaFields::Jaddered}};
const FieldTable<DragonFields> kDragonFieldNames = {{"Pd", &DragonFields::Pd},
                                                    {"Qd", &DragonFields::Qd},
                                                    {"Daddered", &DragonFields::Daddered}};

// Names must match exactly, including case. An unknown name leaves the fields untouched; a known
// one overwrites the text it had.
template <typename Fields>
bool SetField(Fields& fields, const FieldTable<Fields>& names, const std::string& name, const std::string& text)
{
    for (const auto& [fieldName, member] : names)
        if (name == fieldName) {
            fields.*member = text;
            return true;
        }
    return false;
}

// The argument's type alone selects the table; its value is not looked at. This lets the generic
// lambdas given to std::visit find the right table for whichever struct the variant holds.
const FieldTable<MandelbrotFields>& FieldNames(const MandelbrotFields&)
{
    return kMandelbrotFieldNames;
}

const FieldTable<JuliaFields>& FieldNames(const JuliaFields&)
{
    return kJuliaFieldNames;
}

const FieldTable<DragonFields>& FieldNames(const DragonFields&)
{
    return kDragonFieldNames;
}

// Takes digits only: an empty text, "+5", "-5", " 5" and 4294967296, which overflows 32 bits, all
// give none. Zero is accepted, so callers that need a positive number check for it themselves.
std::optional<uint32_t> ParseWholeNumber(std::string_view text)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit and reports success, so "12x" is
    // refused only by comparing the end.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Splits at the first dash: "3-7" is frames 3 to 7 and "5-5" a single frame. "7-3" is refused for
// its order, "-7" for its empty first number and "1-2-3" because "2-3" is not a whole number. The
// range is not compared with the film's length here.
std::optional<FrameRange> ParseFrameRange(std::string_view text)
{
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const auto first = ParseWholeNumber(text.substr(0, dash));
    const auto last = ParseWholeNumber(text.substr(dash + 1));
    if (!first || !last || *first > *last)
        return std::nullopt;
    return FrameRange{*first, *last};
}


std::optional<uint32_t> ParseSide(std::string_view text)
{
    const auto value = ParseWholeNumber(text);
    if (!value || *value == 0 || *value > kLargestSide)
        return std::nullopt;
    return value;
}

// Splits at the first lowercase x, so "640x480x2" fails on its second side, "480x2".
std::optional<PictureSize> ParseSize(const std::string& text)
{
    const size_t x = text.find('x');
    // Without this test "640" would pass as 640x640: npos takes the whole text as the width, and
    // npos + 1 wraps to 0, which takes it again as the height.
    if (x == std::string::npos)
        return std::nullopt;
    const auto width = ParseSide(std::string_view(text).substr(0, x));
    const auto height = ParseSide(std::string_view(text).substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return PictureSize{*width, *height};
}

// One view's line of the help: its name, stored picture size and fields with their stored texts.
template <typename Fields>
std::string HelpLine(const char* name, View view)
{
    const PictureSize size = StoredPictureSize(view);
    std::string line = std::string("  ") + name + " (" + std::to_string(size.width) + "x" +
                       std::to_string(size.height) + "):";
    // A default-constructed struct holds the stored texts, so the help shows the same values that
    // a request starts from.
    const Fields stored;
    for (const auto& [fieldName, member] : FieldNames(stored))
        line += std::string(" ") + fieldName + "=" + stored.*member;
    return line + "\n";
}

// Where a text may be cut without splitting a UTF-8 character: not before a continuation byte.
size_t CharacterStart(std::string_view text, size_t at)
{
    // UTF-8 continuation bytes have the form 10xxxxxx, which the mask 0xC0 picks out. The cut
    // moves back until it stands before a character's first byte; a position at the text's end is
    // left as it is, so no byte past the end is read.
    while (at > 0 && at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

} // namespace

bool SetField(ViewFields& fields, const std::string& name, const std::string& text)
{
    return std::visit([&](auto& viewFields) { return SetField(viewFields, FieldNames(viewFields), name, text); },
                      fields);
}

std::vector<std::string> FieldArguments(const ViewFields& fields)
{
    // The texts come in the form that ParseRenderRequest accepts for a field, in the order of the
    // view's table.
    std::vector<std::string> arguments;
    std::visit(
        [&](const auto& viewFields) {
            for (const auto& [name, member] : FieldNames(viewFields))
                arguments.push_back(std::string(name) + "=" + viewFields.*member);
        },
        fields);
    return arguments;
}

std::string Quoted(std::string_view text)
{
    std::string quoted = "'";
    if (text.size() <= kLongestQuote) {
        quoted += text;
    } else {
        // For 100 plain ASCII bytes this keeps bytes 0 to 29 and 70 to 99. Where a cut would split
        // a character, the first end gets shorter and the last end longer, as both cuts move
        // backwards.
        quoted += text.substr(0, CharacterStart(text, kQuotedEnds));
        quoted += "...";
        quoted += text.substr(CharacterStart(text, text.size() - kQuotedEnds));
    }
    return quoted + "'";
}

std::string RenderHelp()
{
    // The views' lines and the largest side are put in from the tables and constants that the
    // parser uses, so they follow any change there; the option descriptions are plain text and
    // must be kept in step by hand.
    return std::string(kRenderUsage) +
           "\n\n"
           "Draws one view of Kvirlamo without a window, exactly as the window draws it, into an 8-bit\n"
           "RGB PNG file.\n\n"
           "Views, their stored picture sizes and fields with the texts they keep when not given:\n" +
           HelpLine<MandelbrotFields>("mandelbrot", View::Mandelbrot) + HelpLine<JuliaFields>("julia", View::Julia) +
           HelpLine<DragonFields>("dragon", View::Dragon) +
           "A field is read exactly as the window reads it; a text that is no number takes the window's\n"
           "fallback.\n\n"
           "Options:\n"
           "  -o FILE        the PNG file to write; '-' for standard output. A regular file is replaced\n"
           "                 only once the picture is complete; a device or FIFO is written into.\n"
           "  --size WxH     the picture's size in pixels, each side from 1 to " +
           std::to_string(kLargestSide) +
           "\n"
           "  --time         prints the drawing time (without the PNG's writing) on standard error\n"
           "  --kernel NAME  forces one of the kernels scalar, baseline, sse2, avx2, avx512 (x86-64), neon\n"
           "                 (arm64) instead of the best the processor has; every kernel draws the same\n"
           "                 picture\n"
           "  --frames N     draws a film of N frames: frame 0 from the fields given, the last from the\n"
           "                 same fields with the --to texts; the Mandelbrot window zooms at a constant\n"
           "                 speed, P, Q, Pd, Qd move in equal steps, the counts geometrically\n"
           "  --to FIELD=TEXT  a field's text in the film's last frame, once for each field that moves\n"
           "  -o PATTERN     a film's frame files, with a frame number as in zoom-%05d.png (%% for a\n"
           "                 '%'); '-' writes the frames one after another to standard output\n"
           "  --only A-B     draws frames A to B of the film only, named as in the whole film\n"
           "  --keep-existing  keeps the frame files of this film that are already there\n"
           "  --list-frames  prints each frame's number and fields as FIELD=TEXT, and draws nothing\n"
           "  --help         shows this text\n"
           "  --version      shows the version\n\n"
           "A wrong argument or a failed write gives one line on standard error, exit status 2, and no\n"
           "file.\n\n"
           "Example:\n"
           "  kvirlamo-render julia P=-0.8 Q=0.156 N=64 --size 1200x1578 -o julia.png\n"
           "  kvirlamo-render julia P=-0.8 Q=0.156 --size 640x480 --frames 120 --to P=-0.123 --to Q=0.745 \\\n"
           "      -o - | ffmpeg -f image2pipe -framerate 30 -i - -pix_fmt yuv420p morph.mp4\n";
}

std::variant<RenderRequest, RenderInfo, std::string> ParseRenderRequest(const std::vector<std::string>& arguments)
{
    // Help is looked for anywhere in the list before anything else is checked, so it wins over
    // --version and over wrong arguments, and even when it stands where an option's value would.
    if (std::ranges::find(arguments, "--help") != arguments.end() || std::ranges::find(arguments, "-h") != arguments.end())
        return RenderInfo::Help;
    if (std::ranges::find(arguments, "--version") != arguments.end())
        return RenderInfo::Version;
    // Must come before arguments[0] is read below.
    if (arguments.empty())
        return std::string("no view given; ") + kRenderUsage;
    RenderRequest request;
    const std::string& view = arguments[0];
    if (view == "mandelbrot") {
        request.view = View::Mandelbrot;
        request.fields = MandelbrotFields{};
    } else if (view == "julia") {
        request.view = View::Julia;
        request.fields = JuliaFields{};
    } else if (view == "dragon") {
        request.view = View::Dragon;
        request.fields = DragonFields{};
    } else {
        return "unknown view " + Quoted(view) + ": choose mandelbrot, julia or dragon";
    }
    // The view's own size holds until a --size replaces it, wherever that stands among the
    // arguments.
    request.size = StoredPictureSize(request.view);
    FilmRequest film;
    bool isFilm = false;

    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An option with a value takes the next argument whatever it looks like, which is how "-o
        // -" names standard output; "-o --time" likewise makes --time the file name.
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "-o" || argument == "--size" || argument == "--kernel" || argument == "--frames" ||
            argument == "--to" || argument == "--only") {
            if (!hasValue)
                return argument + " needs a value; " + kRenderUsage;
            const std::string& value = arguments[++i];
            if (argument == "-o") {
                request.output = value;
            } else if (argument == "--frames") {
                isFilm = true;
                const auto frames = ParseWholeNumber(value);
                if (!frames)
                    return "--frames " + Quoted(value) + " is not a whole number of frames";
                film.frames = *frames;
            } else if (argument == "--to") {
                const size_t equals = value.find('=');
                if (equals == std::string::npos)
                    return "--to " + Quoted(value) + " is not FIELD=TEXT";
                const std::string name = value.substr(0, equals);
                // Setting an empty text in a copy only tests whether the view has the field; the
                // request's own text, which belongs to the first frame, stays unchanged.
                ViewFields scratch = request.fields;
                if (!SetField(scratch, name, ""))
                    return "the " + view + " view has no field " + Quoted(name);
                // A repeated --to is an error, while a plain FIELD=TEXT given twice keeps the
                // later text.
                if (std::ranges::any_of(film.to, [&](const auto& to) { return to.first == name; }))
                    return "--to " + Quoted(name) + " is given twice";
                // Only the first equals sign separates, so any further ones belong to the text.
                film.to.emplace_back(name, value.substr(equals + 1));
            } else if (argument == "--only") {
                film.only = ParseFrameRange(value);
                if (!film.only)
                    return "--only " + Quoted(value) + " is not FIRST-LAST, two frame numbers";
            } else if (argument == "--kernel") {
                request.kernel = KernelNamed(value);
                if (!request.kernel)
                    return "unknown kernel " + Quoted(value) + ": choose scalar, baseline, sse2, avx2, avx512 or neon";
            } else if (const auto size = ParseSize(value)) {
                // --size is what remains of the options listed above. A new option with a value
                // needs its own branch before this one, or its value would be read as a size.
                request.size = *size;
            } else {
                return "size " + Quoted(value) + " is not WIDTHxHEIGHT with sides from 1 to " +
                       std::to_string(kLargestSide);
            }
        } else if (argument == "--time") {
            request.reportTime = true;
        } else if (argument == "--keep-existing") {
            film.keepExisting = true;
        } else if (argument == "--list-frames") {
            film.listFrames = true;
        } else if (const size_t equals = argument.find('='); equals != std::string::npos && argument[0] != '-') {
            // The test for a leading dash keeps "--size=640x480" from being taken for a field
            // called "--size"; it falls through to the unknown argument below.
            const std::string name = argument.substr(0, equals);
            if (!SetField(request.fields, name, argument.substr(equals + 1)))
                return "the " + view + " view has no field " + Quoted(name);
        } else {
            return "unknown argument " + Quoted(argument) + "; " + kRenderUsage;
        }
    }
    // Checked after the loop because --frames may stand after the options that depend on it.
    if (!isFilm && (!film.to.empty() || film.only || film.keepExisting || film.listFrames))
        return std::string("--to, --only, --keep-existing and --list-frames make a film: give its --frames; ") +
               kRenderUsage;
    if (isFilm) {
        // The last frame starts from the fields as they are once all arguments are read, so their
        // order does not matter: "P=1 --to P=2 Q=3" gives P=1, Q=3 in the first frame and P=2, Q=3
        // in the last.
        film.last = request.fields;
        for (const auto& [name, text] : film.to)
            SetField(film.last, name, text);
        request.film = film;
    }
    // Listing a film's frames draws nothing and so needs no output. An empty name after -o counts
    // as none given.
    if (request.output.empty() && !(isFilm && film.listFrames))
        return std::string("no output file given; ") + kRenderUsage;
    return request;
}

void ReadRequestFields(const RenderRequest& request)
{
    ReadViewFields(request.fields);
}
