// What the explorer's panel shows of the visible window: fields, commands and the tab's texts.
#include "window_answer.h"

#include "renderer/command_line/option_table.h"
#include "renderer/output/messages.h"
#include "renderer/picture/picture_request.h"
#include "renderer/serve/json_text.h"

#include "fractal/fields/field_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The film's frames for each halving of the window, and the most frames.
constexpr double kFramesPerHalving = 30;
// Reached after about 60 halvings; a deeper zoom gets the same number of frames, so each step
// zooms further.
constexpr uint32_t kMostFrames = 1800;
constexpr uint32_t kFilmWidth = 1280;

MandelbrotFields WindowFields(const TileEdges& window, uint32_t adder)
{
    return {RealText(window.X0), RealText(window.X1), RealText(window.Y0), RealText(window.Y1),
            std::to_string(adder)};
}

// The height that keeps the window's pixels square at the width, as the renderer's --size WIDTH.
uint32_t SquareHeight(const TileEdges& window, uint32_t width)
{
    const double height = std::round(double(width) * (window.Y1 - window.Y0) / (window.X1 - window.X0));
    // Clamped while still a double, because converting one that is out of uint32_t's range is
    // undefined.
    return uint32_t(std::clamp(height, 1.0, double(kLargestSide)));
}

std::string Command(const MandelbrotFields& fields, PictureSize size, const std::optional<PaletteChoice>& palette,
                    const std::string& output)
{
    return "kvirlamo-render " + PictureCommand({View::Mandelbrot, fields, size, palette}) + " -o " + output;
}

// A film that zooms from the whole map, in the window's proportions, to the window.
std::string FilmCommand(const TileEdges& window, uint32_t adder, const std::optional<PaletteChoice>& palette)
{
    const double width = window.X1 - window.X0;
    const double height = window.Y1 - window.Y0;
    // How many times the window's longer side fits into the map's side: a window 0.5 by 0.25 gives
    // 4 / 0.5 = 8.
    const double scale = kMapSide / std::max(width, height);
    // The whole map's sides in the window's proportions, to six digits: a start needs no more.
    const auto sixDigits = [](double value) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
        return *ParseReal(std::string_view(text, end - text));
    };
    // The longer side gets half the map exactly and only the other is rounded. The 0.5 by 0.25
    // window gives 2 and 0.25 * 8 / 2 = 1, so the film starts at X -2.5 to 1.5, Y -1 to 1.
    const double halfWidth = width >= height ? kMapSide / 2 : sixDigits(width * scale / 2);
    const double halfHeight = width >= height ? sixDigits(height * scale / 2) : kMapSide / 2;
    const double centerX = kMapLeft + kMapSide / 2;
    const double centerY = kMapTop - kMapSide / 2;
    const TileEdges whole{centerX - halfWidth, centerX + halfWidth, centerY - halfHeight, centerY + halfHeight};
    // Scale 8 is three halvings: 90 steps, and one more for the first frame, make 91. A window
    // larger than the map gives a logarithm below zero, which the clamp further down raises to 2
    // frames.
    const double frames = std::round(kFramesPerHalving * std::log2(scale)) + 1;
    const MandelbrotFields last = WindowFields(window, adder);
    std::string command =
        Command(WindowFields(whole, adder), {kFilmWidth, SquareHeight(window, kFilmWidth)}, palette, "");
    // With an empty output the command ends in " -o "; cutting that off lets the film's options
    // come before the real output.
    command.resize(command.size() - std::string(" -o ").size());
    command += " --frames " + std::to_string(uint32_t(std::clamp(frames, 2.0, double(kMostFrames))));
    // The adder is left out because the start's fields already carry the same one.
    for (const auto& [name, text] : FieldTexts(last))
        if (name != "adderEd")
            command += " --to " + ShellWord(name + "=" + text);
    return command + " -o zoom-%05d.png";
}

// Reads the edges back from texts, so that a comparison sees the numbers the texts really stand
// for, their rounding included.
TileEdges EdgesOf(const MandelbrotFields& fields)
{
    DrawParameters params;
    ReadMandelbrotFields(fields, params);
    return {params.xmin, params.xmax, params.ymin, params.ymax};
}

std::string FieldsJson(const MandelbrotFields& fields)
{
    return JsonObject({{"X0", JsonString(fields.X0)},
                       {"X1", JsonString(fields.X1)},
                       {"Y0", JsonString(fields.Y0)},
                       {"Y1", JsonString(fields.Y1)},
                       {"adderEd", JsonString(fields.adderEd)}});
}

} // namespace

// Gives the shortest exact text when it fits the tab's field, otherwise the closest of the shorter
// ones tried. If none of those fits, the exact text comes back although it is too long.
std::string TabFieldText(double value)
{
    std::string best = RealText(value);
    if (best.size() <= kTabFieldLength)
        return best;
    double bestError = INFINITY;
    // Tries both notations, since which one gets closer within the limit depends on the value's
    // size. If the limit were 8 characters, -0.743643887 would become -0.74364.
    for (const auto format : {std::chars_format::fixed, std::chars_format::general})
        for (int precision = 0; precision <= 17; ++precision) {
            char text[64];
            const auto [end, error] = std::to_chars(text, text + sizeof text, value, format, precision);
            if (error != std::errc() || size_t(end - text) > kTabFieldLength)
                continue;
            const double read = ParseReal(std::string_view(text, end - text)).value_or(INFINITY);
            // Strictly less, so on a tie the earlier text stays: fixed before general, fewer
            // digits before more. A text that does not read back counts as infinitely far off and
            // is not chosen.
            if (std::fabs(read - value) < bestError) {
                bestError = std::fabs(read - value);
                best.assign(text, end);
            }
        }
    return best;
}

// True when each typed edge lies within half a pixel of the window's own, measured on the tab's
// stored picture size and not on the size asked for. On a picture 400 pixels wide, a window 4 wide
// would allow 0.005.
bool TabTextsFit(const TileEdges& window, const TileEdges& typed)
{
    const PictureSize tab = StoredPictureSize(View::Mandelbrot);
    const double halfPixelX = (window.X1 - window.X0) / tab.width / 2;
    const double halfPixelY = (window.Y1 - window.Y0) / tab.height / 2;
    return std::fabs(typed.X0 - window.X0) <= halfPixelX && std::fabs(typed.X1 - window.X1) <= halfPixelX &&
           std::fabs(typed.Y0 - window.Y0) <= halfPixelY && std::fabs(typed.Y1 - window.Y1) <= halfPixelY;
}

std::string WindowAnswer(const TileEdges& window, uint32_t adder, uint32_t width,
                         const std::optional<PaletteChoice>& palette)
{
    const MandelbrotFields fields = WindowFields(window, adder);
    // The shortened texts serve only the tab; the commands keep the exact fields.
    const MandelbrotFields typed{TabFieldText(window.X0), TabFieldText(window.X1), TabFieldText(window.Y0),
                                 TabFieldText(window.Y1), fields.adderEd};
    // JsonObject inserts values unquoted, so "true" and "false" come out as JSON booleans, while
    // commands and field texts need JsonString.
    return JsonObject({
        {"fields", FieldsJson(fields)},
        {"picture", JsonString(Command(fields, {width, SquareHeight(window, width)}, palette, "mandelbrot.png"))},
        {"poster",
         JsonString(Command(fields, {kPosterWidth, SquareHeight(window, kPosterWidth)}, palette, "poster.png"))},
        {"film", JsonString(FilmCommand(window, adder, palette))},
        {"window", JsonObject({{"fits", TabTextsFit(window, EdgesOf(typed)) ? "true" : "false"},
                               {"texts", FieldsJson(typed)}})},
    });
}
