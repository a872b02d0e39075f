// The stored field values drawn at twice the stored pictures' width and height: the fast drawing
// against the scalar reference.
#include "bench_pictures.h"

#include "fractal/kernels/kernel_choice.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Counters: picture_s (the median drawing through the whole frame, both cores), reference_s (the
// scalar reference on one thread, once), x_reference and identical (1 when every pixel equals the
// reference).
void BigPicture(benchmark::State& state)
{
    const BenchPicture picture = BigPicture(View(state.range(0)));
    const DrawingSetup setup = SetupOf(picture);
    std::vector<uint32_t> reference;
    const double referenceSeconds = ReferenceColors(setup, reference);

    TimedHost host;
    std::vector<double> times;
    for (auto _ : state)
        times.push_back(host.Draw(picture));
    const double seconds = Median(times);

    state.SetLabel(std::string(KernelName(ActiveKernel())));
    state.counters["picture_s"] = seconds;
    state.counters["reference_s"] = referenceSeconds;
    state.counters["x_reference"] = referenceSeconds / seconds;
    state.counters["identical"] = SamePicture(host.Bitmap(picture.view), reference);
}

} // namespace

BENCHMARK(BigPicture)->ArgName("view")->DenseRange(0, 2)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
