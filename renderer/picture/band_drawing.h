// Drawing a picture's rows band by band, each band handed to the PNG stream as soon as it is drawn,
// so that it is compressed while the next one is drawn.
#pragma once

#include "renderer/picture/picture_bands.h"
#include "renderer/png/png_stream.h"

#include "fractal/engine/drawing_workers.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

struct BandsDrawn {
    bool handedOver = false;             // false: the stream failed, and the drawing stopped
    std::chrono::duration<double> drawing{}; // the bands' drawing, without the waits for the stream
    std::optional<uint32_t> onlyColor;   // the colour value of every pixel, when they all have one
};

// Draws the band's pixels on the workers into `pixels`, row after row, band.width to a row. Calls
// `whileWaiting` at least every kTimeBetweenProgress (output/progress_bar.h) while the workers compute.
void DrawBand(DrawingSetup band, DrawingWorkers& workers, const std::function<void()>& whileWaiting,
              uint32_t* pixels);

// Draws one band's rows (`band`, rows of the whole picture) into `pixels`: opaque pixels, row after row.
using BandDrawer = std::function<void(RowRange band, uint32_t* pixels)>;

// Draws `rows` of a picture `width` pixels wide in bands of `bandRows` rows into the stream, each band
// by `drawBand`: the one band loop of the engine's pictures and the deep ones.
BandsDrawn DrawBands(RowRange rows, uint32_t bandRows, uint32_t width, PngStream& stream, const BandDrawer& drawBand);

// Draws `rows` of the whole picture in bands of `bandRows` rows into the stream, on the workers. Calls
// `whileWaiting` at least every kTimeBetweenProgress (output/progress_bar.h) while the workers compute.
BandsDrawn DrawInBands(const DrawingSetup& whole, RowRange rows, uint32_t bandRows, PngStream& stream,
                       DrawingWorkers& workers, const std::function<void()>& whileWaiting);
