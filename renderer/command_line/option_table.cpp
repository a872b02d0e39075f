// The renderer's options, each declared once: its form, the commands that take it, how its value is
// read and its help.
#include "option_table.h"

#include "renderer/output/messages.h"
#include "renderer/tiles/tile_layout.h"

#include "fractal/fields/field_reading.h"
#include "fractal/kernels/kernel_choice.h"
#include "fractal/palettes/palette.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sys/stat.h>

namespace {

// Turns the text given with each option into settings of one shared CommandDraft. RenderOptions
// builds a table on first use, in which every row ties an option's form and help to a reader; the
// reader writes its value into the draft and returns nothing, or returns a one-line reason for
// refusing it. Readers also look at what is already in the draft: the size at the view, the fields
// and the centre, the part at the size, the output at whether tiles are drawn. The order of
// reading therefore matters as much as the values. SetNamedField sets one field by name and serves
// --to here.
constexpr unsigned kMostThreads = 1024;

using Reason = std::optional<std::string>;

// "scalar, sse2, avx2, avx512, neon or baseline".
std::string KernelNames()
{
    // Every kernel brings its own trailing comma, so the closing words can follow without a
    // special case for the last one: kernels A and B give "A, B, or baseline". The word baseline
    // is added by hand because it is not taken from kAllKernels.
    std::string names;
    for (const Kernel kernel : kAllKernels) {
        names += KernelName(kernel);
        names += ", ";
    }
    return names + "or baseline";
}

// Reads a whole text as a decimal number from least to most, both included, or gives nothing. The
// option readers build their own messages, so no reason is told here.
std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t least, uint32_t most)
{
    uint32_t value = 0;
    // from_chars ignores the locale and takes no leading blank or plus sign, nor a minus sign for
    // an unsigned type. An empty text and a number above 32 bits both come back as errors, so
    // nothing wraps round.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be the end of the text, or "12px" would pass as 12. Leading zeros do pass:
    // "007" is 7.
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

// Whether the name may take a PNG: it ends in .png, is standard output, or is a device or FIFO.
bool IsPngOutput(const std::string& name)
{
    if (name == "-")
        return true;
    // stat follows symbolic links, so a link to a device counts as the device. When stat fails, as
    // for a file that does not exist yet, the name alone decides.
    struct stat status {};
    if (stat(name.c_str(), &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)))
        return true;
    // For a name shorter than four characters the subtraction would wrap round and substr would
    // throw, so the whole name is taken instead; it is too short to equal ".png".
    std::string end = name.substr(name.size() < 4 ? 0 : name.size() - 4);
    // Lowers only A to Z, whatever the locale, so "a.PNG" is accepted. Only this copy of the
    // ending changes, never the name that is written to.
    std::ranges::transform(end, end.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return end == ".png";
}

// The height that keeps the Mandelbrot window's pixels square at the width, or the reason why the
// window has none.
std::variant<uint32_t, std::string> SquarePixelHeight(const ViewFields& fields, uint32_t width,
                                                      const std::string& text)
{
    // The edges are field texts, so they are read into numbers first. The absolute differences
    // make a window with swapped edges count the same as one in order.
    DrawParameters params;
    ReadViewFields(fields, params);
    const double windowWidth = std::fabs(params.xmax - params.xmin);
    const double windowHeight = std::fabs(params.ymax - params.ymin);
    // The height is to the width as the window's height is to its width: 900 pixels across a
    // window 3 wide and 2 high give 900 * 2 / 3 = 600.
    const double height = std::round(double(width) * windowHeight / windowWidth);
    // Edges that read as the same number make the window's width 0, and the division then gives
    // infinity, or NaN when its height is 0 too. Neither can become a count of rows.
    if (!std::isfinite(height))
        return "--size " + Quoted(text) + " alone takes the height that keeps the pixels square, and the window, " +
               RealText(windowWidth) + " wide and " + RealText(windowHeight) +
               " high, has none: give --size WIDTHxHEIGHT";
    // Clamping comes before the conversion, since converting a double outside the range of
    // uint32_t is undefined. A very flat window that rounds to 0 rows still gets 1, and a very
    // tall one gets kLargestSide instead of a refusal.
    return uint32_t(std::clamp(height, 1.0, double(kLargestSide)));
}

// WIDTHxHEIGHT; or WIDTH alone, with the height that keeps the Mandelbrot window's pixels square or in
// the proportions of a Julia view's stored picture.
Reason ReadSize(CommandDraft& draft, const std::string& text)
{
    // Built up front because several checks below end in the same message.
    const std::string wrong = "--size " + Quoted(text) + " is not WIDTH or WIDTHxHEIGHT with sides from 1 to " +
                              std::to_string(kLargestSide);
    // Without an 'x' the position is npos, and substr(0, npos) is the whole text, so one call
    // reads the width in both forms. In "800x600" it reads "800".
    const size_t x = text.find('x');
    const auto width = ParseNumber(std::string_view(text).substr(0, x), 1, kLargestSide);
    if (!width)
        return wrong;
    Picture& picture = draft.picture.picture;
    if (x != std::string::npos) {
        const auto height = ParseNumber(std::string_view(text).substr(x + 1), 1, kLargestSide);
        if (!height)
            return wrong;
        picture.size = {*width, *height};
        return std::nullopt;
    }
    // Only a window given by its edges has proportions at this point. With --center or --width the
    // edges are made later from the size, so the height has to come from the stored picture below;
    // this is why both must already be in the draft.
    if (picture.view == View::Mandelbrot && !draft.center && !draft.width) {
        const auto height = SquarePixelHeight(picture.fields, *width, text);
        if (const auto* reason = std::get_if<std::string>(&height))
            return *reason;
        picture.size = {*width, std::get<uint32_t>(height)};
        return std::nullopt;
    }
    const PictureSize stored = StoredPictureSize(picture.view);
    // Whole-number division rounded to the nearest, halves upwards, by adding half the divisor
    // first. With a stored picture of 640 by 480, a width of 101 gives (101 * 480 * 2 + 640) /
    // 1280 = 76, for an exact 75.75. The 64-bit product keeps large widths from overflowing.
    const uint64_t height = (uint64_t(*width) * stored.height * 2 + stored.width) / (2 * uint64_t(stored.width));
    // Here a height that is too large is refused, unlike the Mandelbrot height above, which is
    // clamped. One that rounds to 0 becomes 1.
    if (height > kLargestSide)
        return wrong;
    picture.size = {*width, uint32_t(std::max<uint64_t>(1, height))};
    return std::nullopt;
}

Reason ReadCenter(CommandDraft& draft, const std::string& text)
{
    // Splits at the first comma and keeps both halves as text, so no digit is lost to a double.
    // Whether they are numbers is not checked here.
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return "--center " + Quoted(text) + " is not X,Y, two decimal numbers such as -0.75,0.1";
    draft.center.emplace(text.substr(0, comma), text.substr(comma + 1));
    return std::nullopt;
}

Reason ReadWidth(CommandDraft& draft, const std::string& text)
{
    // Kept as text like the centre, and not checked here.
    draft.width = text;
    return std::nullopt;
}

Reason ReadPart(CommandDraft& draft, const std::string& text)
{
    const PictureSize size = draft.picture.picture.size;
    // The most parts allowed: one per row for a picture, one per tile for a pyramid. The tile
    // count is 64-bit and is capped to what ParseNumber can compare with. The size must be final
    // by now, or the bound would be that of another picture.
    const uint32_t height = draft.tiles ? uint32_t(std::min<uint64_t>(PyramidTileCount(size), UINT32_MAX)) : size.height;
    const std::string wrong = "--part " + Quoted(text) + " is not K/N with N from 1 to the " +
                              (draft.tiles ? "pyramid's tiles (" : "height (") + std::to_string(height) +
                              ") and K from 0 to N-1";
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return wrong;
    // The count is read before the index because it bounds it. It is at least 1, so count - 1
    // cannot wrap round: "3/4" is the last of four parts, and "4/4" is refused.
    const auto count = ParseNumber(std::string_view(text).substr(slash + 1), 1, height);
    if (!count)
        return wrong;
    const auto index = ParseNumber(std::string_view(text).substr(0, slash), 0, *count - 1);
    if (!index)
        return wrong;
    draft.picture.part = PartChoice{*index, *count};
    return std::nullopt;
}

Reason ReadOutput(CommandDraft& draft, const std::string& name)
{
    // A pyramid is many files, so neither standard output nor an empty name can hold it. Other
    // names skip the PNG check, since a folder need not end in .png.
    if (draft.tiles && (name.empty() || name == "-"))
        return "-o " + Quoted(name) + ": tiles writes a folder of files; give the folder's name";
    if (draft.tiles) {
        draft.picture.output = name;
        return std::nullopt;
    }
    if (!IsPngOutput(name))
        return "-o " + Quoted(name) + ": the renderer writes PNG; give a name that ends in .png, '-' for " +
               "standard output, or a device or FIFO";
    // The reader is not told whether a picture or a join is asked for, so it fills in both outputs
    // and the command uses its own.
    draft.picture.output = name;
    draft.join.output = name;
    return std::nullopt;
}

Reason ReadKernel(CommandDraft& draft, const std::string& name)
{
    // The result is stored first and tested afterwards, so an unknown name leaves the draft
    // without a kernel as well as returning the reason.
    draft.picture.workers.kernel = KernelNamed(name);
    if (!draft.picture.workers.kernel)
        return "unknown kernel " + Quoted(name) + ": choose " + KernelNames();
    return std::nullopt;
}

Reason ReadThreads(CommandDraft& draft, const std::string& text)
{
    const auto threads = ParseNumber(text, 1, kMostThreads);
    if (!threads)
        return "--threads " + Quoted(text) + " is not a number from 1 to " + std::to_string(kMostThreads);
    draft.picture.workers.threads = *threads;
    return std::nullopt;
}

Reason ReadPort(CommandDraft& draft, const std::string& text)
{
    // The upper bound is the largest 16-bit number, so the narrowing below loses nothing.
    const auto port = ParseNumber(text, 0, 65535);
    if (!port)
        return "--port " + Quoted(text) + " is not a port from 0 to 65535 (0 takes any free one)";
    draft.serve.port = uint16_t(*port);
    return std::nullopt;
}

Reason ReadBind(CommandDraft& draft, const std::string& text)
{
    // Only the length is checked, from 1 to 255 characters; the text is passed on as given.
    if (text.empty() || text.size() > 255)
        return "--bind " + Quoted(text) + " is not an address";
    draft.serve.bind = text;
    return std::nullopt;
}

Reason ReadCacheMegabytes(CommandDraft& draft, const std::string& text)
{
    // 1 << 20 is 1048576 megabytes. A size of 0 is accepted too.
    constexpr uint32_t kLargestCache = 1 << 20;
    const auto megabytes = ParseNumber(text, 0, kLargestCache);
    if (!megabytes)
        return "--cache-mb " + Quoted(text) + " is not a number of megabytes from 0 to " +
               std::to_string(kLargestCache);
    draft.serve.cacheMegabytes = *megabytes;
    return std::nullopt;
}

Reason ReadFrames(CommandDraft& draft, const std::string& text)
{
    // Any 32-bit count passes, 0 included.
    const auto count = ParseNumber(text, 0, UINT32_MAX);
    if (!count)
        return "--frames " + Quoted(text) + " is not a whole number of frames";
    draft.film.frames = *count;
    return std::nullopt;
}

Reason ReadTo(CommandDraft& draft, const std::string& value)
{
    // Splits at the first '=', so the field's text may hold further ones: "P=0.3" sets P to "0.3".
    const size_t equals = value.find('=');
    if (equals == std::string::npos)
        return "--to " + Quoted(value) + " is not FIELD=TEXT";
    const std::string name = value.substr(0, equals);
    // The field is set before the check for a repeat, so an unknown field is reported first. A
    // repeated one has already overwritten the last frame's text when its reason is returned.
    if (auto reason = SetNamedField(draft.picture.picture.view, draft.film.last, name, value.substr(equals + 1)))
        return reason;
    // Compares with the names recorded so far, so the new one must be added only after this check
    // or it would find itself.
    if (std::ranges::any_of(draft.film.to, [&](const auto& to) { return to.first == name; }))
        return "--to " + Quoted(name) + " is given more than once";
    draft.film.to.emplace_back(name, value.substr(equals + 1));
    return std::nullopt;
}

Reason ReadOnly(CommandDraft& draft, const std::string& text)
{
    const size_t dash = text.find('-');
    const auto first = ParseNumber(std::string_view(text).substr(0, dash), 0, UINT32_MAX);
    // Without a dash there is no last frame, and a single number is refused; one frame is written
    // as "5-5". A text that starts with a dash fails too, its first number being empty.
    const auto last = dash == std::string::npos ? std::nullopt
                                                : ParseNumber(std::string_view(text).substr(dash + 1), 0, UINT32_MAX);
    if (!first || !last)
        return "--only " + Quoted(text) + " is not FIRST-LAST, two frame numbers";
    // Frame numbers are compared only with each other here, not with the film's length. For "9-5"
    // the message suggests "5-9".
    if (*first > *last)
        return "--only " + Quoted(text) + " is reversed: the first frame comes first, as in " +
               std::to_string(*last) + "-" + std::to_string(*first);
    draft.film.only = FrameRange{*first, *last};
    return std::nullopt;
}

Reason ReadPalette(CommandDraft& draft, const std::string& text)
{
    Picture& picture = draft.picture.picture;
    // Needs the view to be settled in the draft. It is tested before the text is parsed, so for
    // another view even a misspelt palette name gets this reason.
    if (picture.view != View::Mandelbrot)
        return "--palette colours the mandelbrot view alone: in the " + std::string(ViewName(picture.view)) +
               " view an escaped pixel's colour is one constant, so there is no step count to map";
    auto choice = ParsePaletteChoice(text);
    if (const auto* reason = std::get_if<std::string>(&choice))
        return "--palette " + Quoted(text) + ": " + *reason;
    picture.palette = std::get<PaletteChoice>(choice);
    return std::nullopt;
}

// A flag's reading: sets the draft's bool that `of` picks.
template <typename Pick>
auto Flag(Pick of)
{
    // The picker has to return a reference to the draft's own bool. That is why the lambdas in the
    // table spell out "-> bool&": with a deduced return type they would return a copy, which
    // cannot be assigned to.
    return [of](CommandDraft& draft, const std::string&) -> Reason {
        of(draft) = true;
        return std::nullopt;
    };
}

// Help that names a limit or a list of choices is put together from the same constants and
// functions that the readers use, so the two change together.
std::vector<Option> MakeOptions()
{
    const std::string largest = std::to_string(kLargestSide);
    // Rows stand in reading order: --center and --width come before --size, which asks whether
    // they were given. Moving a row can change what a reader finds in the draft. Names and value
    // names are string views, so they must point to text that outlives the table, as literals do.
    return {
        {"-o", "FILE", kDrawing | kJoin, 0, false,
         "the PNG file to write, its name ending in .png; '-' for standard output. A regular "
         "file is replaced only once the picture is complete; a device or FIFO is written into. "
         "For a film, -o PATTERN names the frame files with a frame number as in zoom-%05d.png "
         "(%% for a '%'), and '-' writes the frames one after another as a PNG stream. For tiles, "
         "-o DIR names the pyramid's folder",
         ReadOutput},
        {"--center", "X,Y", kDrawing, 0, false,
         "with --width, the Mandelbrot window around the point X + Yi instead of X0, X1, Y0, Y1: "
         "X0 = X - W/2 and X1 = X + W/2 exactly in decimal, the height W * HEIGHT / WIDTH of the "
         "picture's pixels (exact, or to a millionth of a row's step), Y0 and Y1 half of it below "
         "and above Y; the picture records the edges. For a film, the first frame's window",
         ReadCenter},
        {"--width", "W", kDrawing, 0, false, "the width of the --center window, a decimal number above 0 such as 1e-60",
         ReadWidth},
        {"--size", "WIDTH[xHEIGHT]", kDrawing, 0, false,
         "the picture's size in pixels, each side from 1 to " + largest +
             "; the view's stored picture size by default. The width alone takes, for the Mandelbrot "
             "view given by its edges, the height that keeps the pixels square (those of the first frame, for a film), "
             "round(WIDTH * (Y1 - Y0) / (X1 - X0)) within 1 to " +
             largest + ", and for the julia and dragon views the height in the proportions of the stored picture",
         ReadSize},
        {"--part", "K/N", kPartOfPicture, kPartOfPicture, false,
         "draws only part K (from 0) of N equal bands of rows, the last one taking the "
         "remainder, into a PNG of its own; 'join' makes the whole picture. For tiles, draws "
         "only the tiles of part K of N shares of about as many pixels each",
         ReadPart},
        {"--keep-existing", "", kPartOfPicture | kFilm, 0, false,
         "keeps a part, frame or tile file that is already complete and undamaged (as the join "
         "checks a part) and of this picture, film frame or tile, drawn by this version, so that a "
         "rerun after a failure draws only what is missing",
         Flag([](CommandDraft& draft) -> bool& { return draft.picture.keepExisting; })},
        {"--threads", "N", kDrawing | kServe, 0, false,
         "draws and compresses on N threads instead of one per processor that the process may "
         "use (its CPU affinity, lowered by a cgroup CPU quota); for serve, the pictures drawn at once",
         ReadThreads},
        {"--time", "", kDrawing, 0, false, "prints the drawing time and the number of threads on standard error",
         Flag([](CommandDraft& draft) -> bool& { return draft.picture.reportTime; })},
        {"--kernel", "NAME", kDrawing | kServe, 0, false,
         "forces one of the kernels " + KernelNames() +
             " (of this processor's family) "
             "instead of the best the processor has; every kernel draws the same picture",
         ReadKernel},
        {"--window-fallbacks", "", kDrawing, 0, false,
         "reads a field that is no number as the window does, as its fallback (a line on "
         "standard error names it), instead of refusing it",
         Flag([](CommandDraft& draft) -> bool& { return draft.windowFallbacks; })},
        // Palettes.
        {"--palette", "NAME[:PERIOD]", kDrawing, 0, false,
         "colours the mandelbrot view through a palette instead of taking its counter as the colour: "
         "a pixel's step count (counter / adder) runs cyclically through the gradient NAME (" +
             PaletteNames() + "), once every PERIOD steps (from 1 to " + std::to_string(kLongestPalettePeriod) +
             "; 64 unless given); a pixel that never escaped is black. The julia and dragon views "
             "take no palette: there an escaped pixel's colour is one constant, so there is no step count to map",
         ReadPalette},
        {"--frames", "N", kFilm, kFilm, false,
         "draws a film of N frames: frame 0 from the fields given, the last from the same fields "
         "with the --to texts. The Mandelbrot window zooms at a constant speed about the point "
         "that stays in place (a window of the same size pans), P, Q, Pd, Qd move in equal "
         "steps, the counts geometrically in whole numbers",
         ReadFrames},
        {"--to", "FIELD=TEXT", kFilm, 0, true, "a field's text in the last frame, once for each field that moves",
         ReadTo},
        {"--only", "A-B", kFilm, 0, false, "draws frames A to B only, named as in the whole film", ReadOnly},
        {"--list-frames", "", kFilm, 0, false,
         "prints each frame's number and fields as FIELD=TEXT, and draws nothing",
         Flag([](CommandDraft& draft) -> bool& { return draft.film.listFrames; })},
        {"--port", "N", kServe, 0, false, "the port to listen on, 8765 unless given; 0 takes any free port", ReadPort},
        {"--bind", "ADDR", kServe, 0, false,
         "the address to listen on, 127.0.0.1 (this machine alone) unless given. Any other address "
         "lets everyone who can reach it use the drawing service and its processor time; the "
         "explorer serves no file from the disk",
         ReadBind},
        {"--cache-mb", "N", kServe, 0, false,
         "keeps at most N megabytes of drawn tiles and pictures, the least recently used going "
         "first; 256 unless given",
         ReadCacheMegabytes},
    };
}

} // namespace

Reason SetNamedField(View view, ViewFields& fields, const std::string& name, const std::string& text)
{
    // The text is stored before it is examined, so a refused empty edge has already been set in
    // the fields.
    if (SetFieldText(fields, name, text)) {
        // An optional edge left empty would silently be the view's own.
        if (text.empty() && std::ranges::none_of(FieldTexts(fields), [&](const auto& given) { return given.first == name; }))
            return name + " '' is no number: an edge of the " + std::string(ViewName(view)) +
                   " view's window is a decimal number, or left out for the view's own";
        return std::nullopt;
    }
    // Reached when no field has the name. Lists the fields of this view, with a comma before each
    // but the first, so that the message shows what could have been meant.
    std::string names;
    for (const FieldFacts& field : FieldFactsOf(view))
        names += names.empty() ? field.name : ", " + field.name;
    return "the " + std::string(ViewName(view)) + " view has no field " + Quoted(name) + "; its fields are " + names;
}

const std::vector<Option>& RenderOptions()
{
    // Built on the first call and kept, so later calls return the same table and references to its
    // rows stay valid while the program runs. The language makes this first building safe between
    // threads.
    static const std::vector<Option> options = MakeOptions();
    return options;
}
