// The explorer's tiles: one 256x256 tile at the stored adder drawn and encoded as the server does,
// on one worker, for a tile at the set's edge, the whole map and a tile wholly outside the set.
#include "renderer/serve/picture_png.h"
#include "renderer/serve/tile_grid.h"

#include "fractal/kernels/kernel_choice.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ExplorerTile(benchmark::State& state, TileAddress tile)
{
    DrawingWorkers workers(1, BestKernel());
    const Picture picture{View::Mandelbrot, TileFields(tile, 21042), {kTileSide, kTileSide}};
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawPicturePng(picture, "kvirlamo-render bench", workers).png.size());
}

BENCHMARK_CAPTURE(BM_ExplorerTile, whole_map, TileAddress{0, 0, 0})->Unit(benchmark::kMillisecond);
// At level 12, the tile holding the stored window's corner (-0.745, 0.113).
BENCHMARK_CAPTURE(BM_ExplorerTile, set_edge, TileAddress{12, 1797, 1932})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExplorerTile, outside, TileAddress{3, 0, 0})->Unit(benchmark::kMillisecond);

} // namespace
