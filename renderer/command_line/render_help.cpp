// The renderer's usage line and --help, made from its option table.
#include "render_help.h"

#include "renderer/command_line/option_table.h"

#include "fractal/fields/field_texts.h"
#include "fractal/fields/views.h"

#include <algorithm>
#include <string_view>

namespace {

// The column where help text starts beside an option's form. The fixed texts in RenderHelp, such
// as the --help, --version and join entries, are padded by hand to the same 17 columns, so a
// change here has to be made there too.
constexpr size_t kHelpIndent = 17;
// The longest a wrapped line may grow, indent included, which leaves 96 - 17 = 79 characters for
// the text. A single longer word is never broken and runs past it.
constexpr size_t kHelpWidth = 96;

// An empty value placeholder marks a flag, which is shown by its name alone; otherwise the
// placeholder follows after a space. The parser uses the same sign to decide whether an option
// takes a value.
std::string Form(const Option& option)
{
    return option.value.empty() ? std::string(option.name) : std::string(option.name) + " " + std::string(option.value);
}

// The option's form, and its help wrapped and indented beside it (below it when the form is too long).
std::string HelpEntry(const Option& option)
{
    std::string entry = "  " + Form(option);
    // Help goes beside the form only when at least two spaces separate them: a form of 15
    // characters gets 17 - 15 = 2, one of 16 sends the help to the next line. The test also keeps
    // the unsigned subtraction from wrapping round.
    if (entry.size() + 1 < kHelpIndent)
        entry += std::string(kHelpIndent - entry.size(), ' ');
    else
        entry += "\n" + std::string(kHelpIndent, ' ');
    // Counts the characters on the current line, indent included. While it equals kHelpIndent the
    // line holds no word yet, and both tests in the loop rely on that.
    size_t column = kHelpIndent;
    for (size_t at = 0; at < option.help.size();) {
        // For the last word find gives npos, which min cuts down to the end of the text.
        const size_t space = std::min(option.help.find(' ', at), option.help.size());
        const std::string_view word = std::string_view(option.help).substr(at, space - at);
        // The 1 is the space before the word: at column 90 a word of 5 letters still fits (90 + 1
        // + 5 = 96) and one of 6 wraps. The first condition keeps an overlong word from leaving an
        // empty line before it.
        if (column > kHelpIndent && column + 1 + word.size() > kHelpWidth) {
            entry += "\n" + std::string(kHelpIndent, ' ');
            column = kHelpIndent;
        } else if (column > kHelpIndent) {
            // The space is written only once the next word is known to fit, so a wrapped line has
            // no trailing space.
            entry += ' ';
            ++column;
        }
        entry += word;
        column += word.size();
        // Steps over the space. After the last word this is one past the end of the text, which
        // ends the loop.
        at = space + 1;
    }
    return entry + "\n";
}

// One view's line of the help: its name, stored picture size and fields with their stored texts.
std::string StoredLine(View view)
{
    const PictureSize size = StoredPictureSize(view);
    std::string line = "  " + std::string(ViewName(view)) + " (" + std::to_string(size.width) + "x" +
                       std::to_string(size.height) + "):";
    // The texts are shown as FieldTexts gives them, in its order and without reading them as
    // numbers.
    for (const auto& [name, text] : FieldTexts(StoredFields(view)))
        line += " " + name + "=" + text;
    return line + "\n";
}

// One view's fallbacks: "  mandelbrot: X0=-2 X1=1.2 ...".
std::string FallbackLine(View view)
{
    std::string line = "  " + std::string(ViewName(view)) + ":";
    // Shows what each field becomes under --window-fallbacks, in contrast to StoredLine, which
    // shows the text a field has when it is not given.
    for (const FieldFacts& field : FieldFactsOf(view))
        line += " " + field.name + "=" + FallbackText(field);
    return line + "\n";
}

// "-o, --size, --threads": the names of the options that `chosen` picks.
template <typename Choose>
std::string NamesOf(Choose chosen)
{
    // The names follow the table's order, and the result is empty when `chosen` picks none.
    std::string names;
    for (const Option& option : RenderOptions())
        if (chosen(option)) {
            if (!names.empty())
                names += ", ";
            names += option.name;
        }
    return names;
}

} // namespace

// Builds the four command forms side by side in one pass over the option table. An option is added
// to every form whose modes it shares, so one table entry can appear several times, in the table's
// order each time.
std::string RenderUsage()
{
    std::string drawing = "kvirlamo-render VIEW [FIELD=TEXT ...]";
    std::string join = "kvirlamo-render join";
    std::string serve = "kvirlamo-render serve";
    std::string tiles = "kvirlamo-render tiles VIEW [FIELD=TEXT ...]";
    for (const Option& option : RenderOptions()) {
        // The return line writes -o itself, without brackets because it is required, and with FILE
        // or DIR as the form needs. Left in the loop it would appear a second time, as optional.
        if (option.name == "-o")
            continue;
        // The dots go inside the brackets, to show that the option itself may be repeated.
        const std::string form = option.repeatable ? Form(option) + " ..." : Form(option);
        // The mode constants are tested as bits here: one shared bit is enough for the option to
        // be listed.
        if ((option.modes & kDrawing) != 0)
            drawing += " [" + form + "]";
        if ((option.modes & kJoin) != 0)
            join += " [" + form + "]";
        if ((option.modes & kServe) != 0)
            serve += " [" + form + "]";
        // ChosenMode tests the same mask when it accepts options for tiles, so the usage line and
        // the parser agree.
        if ((option.modes & kTakenByTiles) != 0)
            tiles += " [" + form + "]";
    }
    return "usage: " + drawing + " -o FILE | " + join + " -o FILE PART... | " + serve + " | " + tiles + " -o DIR";
}

// Joins fixed prose with lists made from the views and the option table. An option gets an entry
// only through one of three tests on its modes: a whole picture or part bit, exactly kFilm, or
// exactly kServe. A new option with another mix of modes needs a place of its own here.
std::string RenderHelp()
{
    std::string help = RenderUsage() +
                       "\n\n"
                       "Draws one VIEW of Kvirlamo (mandelbrot, julia or dragon) without a window, exactly as the\n"
                       "window draws it, into an 8-bit RGB PNG file or the frames of a film, or joins parts drawn\n"
                       "apart into the whole picture.\n\n"
                       "Views, their stored picture sizes and fields with the texts they keep when not given:\n";
    for (const View view : kAllViews)
        help += StoredLine(view);
    // This prose does not follow the tables: a renamed field or a changed window has to be edited
    // by hand. The depth rule in numbers: an adder of 256 allows about 16777215 / 256, or 65535,
    // steps.
    help += "\n"
            "What the fields mean:\n"
            "  X0, X1       the left and right edges of the Mandelbrot window (real parts)\n"
            "  Y0, Y1       its bottom and top edges (imaginary parts); Y1 is the top row\n"
            "  X0 X1 Y0 Y1  for julia and dragon, optional: their window's edges, which the window's tabs\n"
            "               fix at [-1.8, 1.8] x [-1.2, 1.2] and [-0.4, 1.4] x [-0.8, 0.8]; given, they zoom\n"
            "  P, Q         the Julia set's constant c = P + Qi; Pd, Qd the dragon's constant lambda\n"
            "  N            the Julia set's limit: a point is stepped while its counter is below N\n"
            "  adderEd, Jaddered, Daddered\n"
            "               the adder: every step adds it to the point's counter, and the Mandelbrot\n"
            "               view's counter is the pixel's colour. It is both the colour step and the\n"
            "               depth: a point is stepped at most about 16777215 / adder times (N / adder\n"
            "               in the Julia set), so a deep window needs a smaller adder.\n"
            "A Mandelbrot window whose pixels doubles no longer tell apart is drawn deep: its edges\n"
            "are read in as many digits as they are written, every pixel is what the rule gives on\n"
            "its exact point, and a line on standard error says so.\n"
            "A field is read exactly as the window reads it, and a text that is no number is an error.\n"
            "With --window-fallbacks it takes the window's fallback instead, and a line on standard\n"
            "error says so:\n";
    for (const View view : kAllViews)
        help += FallbackLine(view);
    help += "\nOptions:\n";
    // One of the two bits is enough, so an option that films take as well is described here and
    // not again under Films.
    for (const Option& option : RenderOptions())
        if ((option.modes & (kWholePicture | kPartOfPicture)) != 0)
            help += HelpEntry(option);
    // The exceptions come from the `repeatable` flag that SplitOptions enforces, so the sentence
    // stays true when the table changes. The second list, after "Films (with", names the options
    // that films share with other modes and leaves out those that only films take.
    help += "  --option=VALUE works as well as --option VALUE; each option but " +
            NamesOf([](const Option& option) { return option.repeatable; }) +
            " is given at most once\n"
            "  --help         shows this text\n"
            "  --version      shows the version\n\n"
            "The picture is drawn in bands of rows, each compressed while the next is drawn, so memory\n"
            "stays a few tens of megabytes whatever the size. Every PNG records in text chunks the\n"
            "program, the view, every field's text, the size and, for a part, its rows.\n\n"
            "Films (with " +
            NamesOf([](const Option& option) { return (option.modes & kFilm) != 0 && option.modes != kFilm; }) +
            " as above):\n";
    // Equality rather than a bit test: shared options have their entry above and are only named in
    // the "as above" line.
    for (const Option& option : RenderOptions())
        if (option.modes == kFilm)
            help += HelpEntry(option);
    help += "Each frame is the picture that its fields alone draw; each file appears only when complete.\n\n"
            "join -o FILE PART...\n"
            "                 joins the parts of one picture, in any order, into the whole picture,\n"
            "                 without compressing anything again; a missing, repeated or overlapping part,\n"
            "                 a part of another picture or a damaged file is an error\n\n"
            "serve [OPTION ...]\n"
            "                 the explorer: a map of the Mandelbrot view in the browser, every tile\n"
            "                 exactly the picture of its own fields, with the Julia set and the dragon\n"
            "                 of the point under the pointer. Prints the address to open and serves\n"
            "                 until Ctrl-C (SIGINT or SIGTERM), exit status 0. It reads no file: the\n"
            "                 page is built in.\n";
    // Again only the options that serve alone takes. One shared with pictures fails this test,
    // which is why --threads is written out below, with the meaning it has for serve.
    for (const Option& option : RenderOptions())
        if (option.modes == kServe)
            help += HelpEntry(option);
    help += "  --threads N    the pictures drawn at once (one per usable processor unless given)\n\n"
            "tiles VIEW [FIELD=TEXT ...] --size WIDTH[xHEIGHT] [OPTION ...] -o DIR\n"
            "                 a Deep Zoom pyramid of the picture, for zooming viewers: DIR/VIEW.dzi (tiles\n"
            "                 of 254 pixels, overlapping by 1, in PNG), the tiles in\n"
            "                 DIR/VIEW_files/LEVEL/COLUMN_ROW.png and DIR/index.html, a page that opens\n"
            "                 them from the folder itself (a file:// page or any static host), with the\n"
            "                 viewer beside it. Level L is the picture drawn at its own size, each side\n"
            "                 divided by 2^(deepest level - L) and rounded up, never a shrink of another;\n"
            "                 a tile is a piece of its level's picture, and records its level's command\n"
            "                 (Kvirlamo picture) and its piece as \"x y width height\" (Kvirlamo crop).\n"
            "                 Takes the options of a picture: --part K/N draws only part K of N shares\n"
            "                 of the tiles, of about as many pixels each, any part writing the same\n"
            "                 .dzi and page; --keep-existing keeps tiles already complete.\n\n"
            "A wrong argument, a bad part or a failed write gives one line on standard error, exit\n"
            "status 2, and no file.\n\n"
            "Examples:\n"
            "  kvirlamo-render julia P=-0.8 Q=0.156 N=64 --size 1200 -o julia.png\n"
            "  kvirlamo-render julia P=-0.123 Q=0.745 X0=-0.5 X1=0.3 Y0=-0.2 Y1=0.4 -o rabbit.png\n"
            "  kvirlamo-render mandelbrot --size 3000 --palette magma:96 -o magma.png\n"
            "  kvirlamo-render mandelbrot --size 24000 --part 0/2 -o p0.png   (and --part 1/2 -o p1.png)\n"
            "  kvirlamo-render join -o poster.png p1.png p0.png\n"
            "  kvirlamo-render serve        (then open http://127.0.0.1:8765/)\n"
            "  kvirlamo-render tiles mandelbrot --size 24000 -o wall-map   (then open wall-map/index.html)\n"
            "  kvirlamo-render julia P=-0.8 Q=0.156 --size 640x480 --frames 120 --to P=-0.123 --to Q=0.745 \\\n"
            "      -o - | ffmpeg -f image2pipe -framerate 30 -i - -pix_fmt yuv420p morph.mp4\n";
    return help;
}
