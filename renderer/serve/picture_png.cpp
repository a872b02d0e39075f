// A picture drawn into PNG bytes in memory, exactly the file that the renderer writes for it.
#include "picture_png.h"

#include "renderer/deep/deep_drawing.h"
#include "renderer/picture/band_drawing.h"
#include "renderer/picture/one_color.h"
#include "renderer/picture/picture_record.h"

#include "fractal/engine/drawing_setup.h"

#include <cassert>
#include <optional>

namespace {

DrawParameters ParametersOf(const Picture& picture)
{
    return PictureParameters(picture.fields);
}

} // namespace

PicturePng DrawPicturePng(const Picture& picture, const std::string& software, DrawingWorkers& workers)
{
    const auto [width, height] = picture.size;
    const DrawParameters params = ParametersOf(picture);
    const DrawingSetup whole = PrepareDrawing(picture.view, params, width, height);
    const PictureRecord record{software, PictureCommand(picture), std::nullopt};
    PicturePng drawn;
    PngStream stream(
        [&](const uint8_t* bytes, size_t size) {
            drawn.png.append(reinterpret_cast<const char*>(bytes), size);
            return true;
        },
        width, height, TextsOf(record), StreamEnd::Whole, 1, PictureColors(picture, params.adder));
    // A tile past the doubles is drawn deep, as the renderer draws its fields.
    std::optional<DeepPicture> deep;
    if (const auto* fields = std::get_if<MandelbrotFields>(&picture.fields);
        fields && picture.view == View::Mandelbrot && NeedsDeepDrawing(*fields, picture.size))
        if (auto window = ReadDeepWindow(*fields, picture.size); std::holds_alternative<DeepWindow>(window))
            deep.emplace(std::get<DeepWindow>(window));
    const BandsDrawn bands =
        deep ? DrawBands({0, height}, BandRows(width), width, stream, DeepBands(*deep, workers.Count(), [] {}))
             : DrawInBands(whole, {0, height}, BandRows(width), stream, workers, [] {});
    // The sink takes everything, so neither the stream nor the drawing can fail.
    const bool written = bands.handedOver && stream.Finish();
    assert(written);
    (void)written;
    if (bands.onlyColor && uint64_t(width) * height > 1)
        drawn.oneColor = deep ? DeepOneColorReason(*deep, params.adder, *bands.onlyColor)
                              : OneColorReason(picture.view, params, *bands.onlyColor);
    return drawn;
}

double MostSteps(const Picture& picture)
{
    const DrawParameters params = ParametersOf(picture);
    const DrawingSetup setup = PrepareDrawing(picture.view, params, 1, 1);
    return double(setup.depth) * picture.size.width * picture.size.height;
}
