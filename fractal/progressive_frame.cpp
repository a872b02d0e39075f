// The progressive drawing frame every view runs.
#include "progressive_frame.h"

#include "block_compute.h"
#include "draw_params.h"
#include "drawing_setup.h"

#include <algorithm>
#include <vector>

void RunFrame(View view, DrawingHost& host)
{
    PixelTarget& bitmap = host.ViewBitmap(view);
    const uint32_t width = bitmap.Width();
    const uint32_t height = bitmap.Height();
    host.SetDrawingSize(width, height, ViewColorCount(view));
    StopRequested = false;
    ApplyPresets(view, DrawParams);
    if (!bitmap.Map())
        return;

    // The drawing's own copy: a drawing nested in a pump below cannot change what this one draws.
    const DrawingSetup setup = PrepareDrawing(view, DrawParams, width, height);
    const WaitForBlock pumpWhileWaiting = [&host] {
        host.PumpEvents();
        return StopRequested;
    };
    std::vector<uint32_t> colors;
    uint32_t finished = 0;
    bool mapped = true;
    while (true) {
        const uint32_t columns = std::min(kColumnsPerBlock, width - finished);
        if (!ComputeBlock(setup, finished, columns, colors, pumpWhileWaiting))
            break;
        bitmap.SetColumns(finished, columns, colors.data());
        finished += columns;
        if (finished % kColumnsPerBlock == 0) {
            bitmap.Unmap();
            host.PumpEvents();
            mapped = bitmap.Map();
        }
        if (!mapped || finished == width || StopRequested)
            break;
    }
    if (mapped)
        bitmap.Unmap();
    if (finished < width)
        DropBlocksComputedAhead(); // no one will ask for the blocks after
}

void DrawMandelbrot(DrawingHost& host)
{
    RunFrame(View::Mandelbrot, host);
}

void DrawJulia(DrawingHost& host)
{
    RunFrame(View::Julia, host);
}

void DrawDragon(DrawingHost& host)
{
    RunFrame(View::Dragon, host);
}
