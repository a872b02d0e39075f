// The progressive drawing frame every view runs.
#include "fractal/frame/progressive_frame.h"

#include "fractal/engine/drawing_setup.h"

void RunFrame(View view, DrawParameters& params, bool& stopRequested, DrawingWorkers& workers, DrawingHost& host)
{
    PixelTarget& bitmap = host.ViewBitmap(view);
    const uint32_t width = bitmap.Width();
    const uint32_t height = bitmap.Height();
    host.SetDrawingSize(width, height, kColorCount);
    stopRequested = false;
    ApplyPresets(view, params);
    if (!bitmap.Map())
        return;

    // The drawing's own copy: a drawing nested in a pump below cannot change what this one draws.
    DrawingEngine engine(PrepareDrawing(view, params, width, height), kColumnsPerBlock, workers);
    DrawBlocks(engine, bitmap, host, stopRequested);
}

void DrawBlocks(DrawingEngine& engine, PixelTarget& bitmap, DrawingHost& host, const bool& stopRequested)
{
    const uint32_t width = bitmap.Width();
    bool mapped = true;
    // Every pump happens with the bitmap unmapped (the columns drawn so far appear): a drawing nested
    // in it may map, write and unmap the same bitmap. True when the drawing is to end.
    const auto showAndPump = [&] {
        bitmap.Unmap();
        host.PumpEvents();
        mapped = bitmap.Map();
        return !mapped || stopRequested;
    };
    for (uint32_t block = 0;; ++block) {
        const uint32_t* colors = engine.ComputeBlock(block, showAndPump, host.TimeBetweenPumps());
        if (colors == nullptr)
            break;
        const uint32_t first = engine.FirstColumn(block);
        const uint32_t columns = engine.ColumnCount(block);
        bitmap.SetColumns(first, columns, colors);
        const uint32_t finished = first + columns;
        if (finished % kColumnsPerBlock == 0 && showAndPump())
            break;
        if (finished == width)
            break;
    }
    if (mapped)
        bitmap.Unmap();
}
