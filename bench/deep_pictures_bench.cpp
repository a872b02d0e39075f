// The deep variations at adder 1: whole-picture times, the scalar reference's time estimated from a
// sample of pixels, a check of that sample against the reference, and the longest gap between pumps.
#include "bench_pictures.h"

#include "fractal/kernels/kernel_choice.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

constexpr int kSamplePixels = 24;
// Sampled pixels that take longer than this are counted at the depth and, but for one, not checked.
constexpr uint64_t kCheckedSteps = 20000000;

struct SampledPixel {
    uint32_t column;
    uint32_t row;
    std::optional<uint64_t> steps; // none when beyond kCheckedSteps
};

std::vector<SampledPixel> Sample(const DrawingSetup& setup)
{
    std::mt19937 random(7);
    std::vector<SampledPixel> sample;
    for (int i = 0; i < kSamplePixels; ++i) {
        const uint32_t column = std::uniform_int_distribution<uint32_t>(0, setup.width - 1)(random);
        const uint32_t row = std::uniform_int_distribution<uint32_t>(0, setup.height - 1)(random);
        sample.push_back({column, row, StepsAt(setup, column, row, kCheckedSteps)});
    }
    return sample;
}

// Counters: picture_s (the whole picture through the frame, both cores), longest_pump_gap_ms,
// scalar_estimate_s (the reference on one thread, from the sample's steps and the reference's own
// speed on a deep pixel of this picture), checked and identical (sampled pixels compared with the
// reference, and how many were equal).
void DeepPicture(benchmark::State& state)
{
    const BenchPicture picture = DeepPicture(View(state.range(0)));
    const DrawingSetup setup = SetupOf(picture);

    TimedHost host;
    double seconds = 0.0;
    double longestGap = 0.0;
    for (auto _ : state) {
        seconds += host.Draw(picture);
        longestGap = std::max(longestGap, host.LongestPumpGap());
    }
    seconds /= double(state.iterations());

    const std::vector<SampledPixel> sample = Sample(setup);
    double sampleSteps = 0.0;
    int checked = 0;
    int identical = 0;
    bool deepChecked = false;
    double referenceStepsPerSecond = 0.0;
    for (const SampledPixel& pixel : sample) {
        sampleSteps += double(pixel.steps.value_or(setup.depth));
        if (!pixel.steps && deepChecked)
            continue;
        const auto start = BenchClock::now();
        const uint32_t color = ReferenceColor(setup, pixel.column, pixel.row);
        const double pixelSeconds = SecondsSince(start);
        if (!pixel.steps || *pixel.steps == setup.depth) {
            deepChecked = true;
            referenceStepsPerSecond = double(setup.depth) / pixelSeconds;
        }
        ++checked;
        identical += host.Bitmap(picture.view).Pixel(pixel.column, pixel.row) == 0xFF000000 + color;
    }
    const double scalarEstimate =
        sampleSteps / kSamplePixels * setup.width * setup.height / referenceStepsPerSecond;

    state.SetLabel(std::string(KernelName(host.kernel)));
    state.counters["picture_s"] = seconds;
    state.counters["longest_pump_gap_ms"] = longestGap * 1000.0;
    state.counters["scalar_estimate_s"] = scalarEstimate;
    state.counters["x_scalar_estimate"] = scalarEstimate / seconds;
    state.counters["checked"] = checked;
    state.counters["identical"] = identical;
}

// Counter: stop_latency_ms, from a stop request (made at a pump 30 ms into the drawing) to the
// drawing's end, the longest over the iterations.
void StopDuringDeepDrawing(benchmark::State& state)
{
    const BenchPicture picture = DeepPicture(View(state.range(0)));
    TimedHost host;
    host.StopAfter(0.03);
    double longestLatency = 0.0;
    for (auto _ : state) {
        host.Draw(picture);
        const std::optional<double> latency = host.StopLatency();
        if (!latency) {
            state.SkipWithError("the drawing ended before the stop request");
            return;
        }
        longestLatency = std::max(longestLatency, *latency);
    }
    state.SetLabel(std::string(KernelName(host.kernel)));
    state.counters["stop_latency_ms"] = longestLatency * 1000.0;
}

} // namespace

BENCHMARK(StopDuringDeepDrawing)->ArgName("view")->Arg(0)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DeepPicture)->ArgName("view")->DenseRange(0, 2)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
