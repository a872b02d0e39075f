// Drawing a picture's rows band by band, each band handed to the PNG stream as soon as it is drawn.
#include "band_drawing.h"

#include "renderer/output/progress_bar.h"
#include "renderer/picture/one_color.h"

#include "fractal/engine/drawing_engine.h"
#include "fractal/frame/columns_to_rows.h"

#include <algorithm>
#include <utility>
#include <vector>

void DrawBand(DrawingSetup band, DrawingWorkers& workers, const std::function<void()>& whileWaiting,
              uint32_t* pixels)
{
    const auto pump = [&] {
        whileWaiting();
        return false;
    };
    // Both sizes are read here because the setup is moved into the engine below and must not be
    // used after that.
    const uint32_t width = band.width;
    const uint32_t rows = band.height;
    DrawingEngine engine(std::move(band), BandBlockColumns(rows), workers);
    // Each block is a group of whole columns, written at its own offset with the picture's stride:
    // with width 100, a block whose first column is 64 puts its row 2 at index 264.
    for (uint32_t block = 0; block < engine.BlockCount(); ++block)
        CopyColumnsToRows(engine.ComputeBlock(block, pump, kTimeBetweenProgress), engine.ColumnCount(block), rows,
                          pixels + engine.FirstColumn(block), width);
}

BandsDrawn DrawBands(RowRange rows, uint32_t bandRows, uint32_t width, PngStream& stream, const BandDrawer& drawBand)
{
    using Clock = std::chrono::steady_clock;
    // One buffer serves every band, so a band's pixels last only until the next is drawn.
    std::vector<uint32_t> band(size_t(width) * std::min(bandRows, rows.count));
    BandsDrawn drawn;
    bool oneColor = true;
    for (uint32_t first = rows.first; first < rows.End(); first += bandRows) {
        // The last band may be shorter: 10 rows in bands of 4 give 4, 4 and 2.
        const RowRange bandRange{first, std::min(bandRows, rows.End() - first)};
        const auto start = Clock::now();
        drawBand(bandRange, band.data());
        drawn.drawing += Clock::now() - start;
        const size_t pixels = size_t(width) * bandRange.count;
        // Once a band is mixed or differs from the one before, later bands are not scanned.
        if (oneColor) {
            const auto color = OnlyColor(std::span(band.data(), pixels));
            oneColor = color && (!drawn.onlyColor || drawn.onlyColor == color);
            drawn.onlyColor = color;
        }
        if (!stream.AddRows(band.data(), bandRange.count))
            return drawn;
    }
    drawn.handedOver = true;
    // A mismatch leaves the differing band's colour in onlyColor, so it is cleared here.
    if (!oneColor)
        drawn.onlyColor.reset();
    return drawn;
}

BandsDrawn DrawInBands(const DrawingSetup& whole, RowRange rows, uint32_t bandRows, PngStream& stream,
                       DrawingWorkers& workers, const std::function<void()>& whileWaiting)
{
    // Every band gets its own setup and engine, while the workers are shared by all.
    return DrawBands(rows, bandRows, whole.width, stream, [&](RowRange bandRange, uint32_t* band) {
        DrawBand(BandSetup(whole, bandRange), workers, whileWaiting, band);
    });
}
