// A picture drawn into PNG bytes in memory, exactly the file that the renderer writes for it.
#include "picture_png.h"

#include "renderer/deep/deep_drawing.h"
#include "renderer/picture/band_drawing.h"
#include "renderer/picture/one_color.h"
#include "renderer/picture/picture_record.h"

#include "fractal/engine/drawing_setup.h"

#include <cassert>

PicturePng DrawPicturePng(const Picture& picture, const std::string& software, DrawingWorkers& workers)
{
    const auto [width, height] = picture.size;
    const DrawParameters params = PictureParameters(picture.fields);
    const PictureRecord record{software, PictureCommand(picture), std::nullopt};
    PicturePng drawn;
    PngStream stream(
        [&](const uint8_t* bytes, size_t size) {
            drawn.png.append(reinterpret_cast<const char*>(bytes), size);
            return true;
        },
        width, height, TextsOf(record), StreamEnd::Whole, 1, PictureColors(picture, params.adder));
    // The explorer asks only for windows that the server's own checks let through: a deep tile's window
    // is one that a deep picture draws.
    auto deepWindow = DeepWindowOf(picture.view, picture.fields, picture.size);
    assert(!std::holds_alternative<std::string>(deepWindow));
    std::optional<DeepPicture> deep;
    if (const auto* window = std::get_if<DeepWindow>(&deepWindow))
        deep.emplace(*window);
    const BandsDrawn bands =
        deep ? DrawBands({0, height}, BandRows(width), width, stream, DeepBands(*deep, workers.Count(), [] {}))
             : DrawInBands(PrepareDrawing(picture.view, params, width, height), {0, height}, BandRows(width), stream,
                           workers, [] {});
    // The sink takes everything, so neither the stream nor the drawing can fail.
    const bool written = bands.handedOver && stream.Finish();
    assert(written);
    (void)written;
    if (bands.onlyColor && uint64_t(width) * height > 1)
        drawn.oneColor = OneColorReason(picture.view, params, *bands.onlyColor);
    return drawn;
}

double MostSteps(const Picture& picture)
{
    const DrawParameters params = PictureParameters(picture.fields);
    const DrawingSetup setup = PrepareDrawing(picture.view, params, 1, 1);
    return double(setup.depth) * picture.size.width * picture.size.height;
}
