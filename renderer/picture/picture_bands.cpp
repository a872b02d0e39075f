// A picture's rows cut into bands, drawn one after another, and into parts, drawn by separate runs.
#include "picture_bands.h"

#include "renderer/png/png_stream.h"

#include "fractal/frame/progressive_frame.h"

#include <algorithm>
#include <cassert>

namespace {

constexpr size_t kBandPixelBytes = size_t(8) << 20;
// Before it drew in bands, the renderer drew the whole picture as the window does, in blocks of
// kColumnsPerBlock columns; the benchmarks draw the stored Mandelbrot fields at 4000x4864. A band's
// block keeps that block's number of pixels, so that the workers' share of work per block, and what
// the benchmarks measured, stays the same however few rows a band has.
constexpr uint32_t kBenchmarkHeight = 4864;
constexpr uint32_t kBlockPixels = kColumnsPerBlock * kBenchmarkHeight;

} // namespace

RowRange PartRows(uint32_t height, uint32_t part, uint32_t parts)
{
    assert(parts > 0 && part < parts && parts <= height);
    const uint32_t rows = height / parts;
    return {part * rows, part + 1 == parts ? height - part * rows : rows};
}

uint32_t BandRows(uint32_t width)
{
    const uint32_t piece = PngStream::RowsPerPiece(width);
    const size_t pieceBytes = size_t(piece) * width * sizeof(uint32_t);
    return piece * uint32_t(std::max<size_t>(1, kBandPixelBytes / pieceBytes));
}

uint32_t BandBlockColumns(uint32_t bandRows)
{
    return std::max(kColumnsPerBlock, kBlockPixels / bandRows);
}

DrawingSetup BandSetup(const DrawingSetup& whole, RowRange rows)
{
    assert(rows.End() <= whole.height);
    DrawingSetup band{whole.view, whole.params, whole.width, rows.count, whole.depth, whole.columnX, {}};
    band.rowY.assign(whole.rowY.begin() + rows.first, whole.rowY.begin() + rows.End());
    return band;
}
