// The pictures of the stored field values, at the stored size and at twice its width and height: the
// fast drawing against the scalar reference.
#include "bench_pictures.h"

#include "fractal/kernels/kernel_choice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kReferenceRuns = 5;

// The reference picture, the time the reference rule took for it (the median of a few runs) and its
// rule steps.
struct StoredReference {
    std::vector<uint32_t> colors;
    double seconds;
    uint64_t steps = 0;
};

StoredReference ReferenceOf(const DrawingSetup& setup)
{
    StoredReference reference;
    std::vector<double> times;
    for (int run = 0; run < kReferenceRuns; ++run)
        times.push_back(ReferenceColors(setup, reference.colors));
    reference.seconds = Median(times);
    for (uint32_t column = 0; column < setup.width; ++column)
        for (uint32_t row = 0; row < setup.height; ++row)
            reference.steps += *StepsAt(setup, column, row, setup.depth);
    return reference;
}

// Draws the picture through the whole frame at every iteration, both cores, and sets the counters
// picture_s (the median drawing), x_reference (how many times faster than the reference rule on one
// thread, timed in the same run) and identical (1 when every pixel equals the reference). Returns
// the median drawing's time in seconds.
double TimeDrawings(benchmark::State& state, const BenchPicture& picture, double referenceSeconds,
                    const std::vector<uint32_t>& referenceColors)
{
    TimedHost host;
    std::vector<double> times;
    for (auto _ : state)
        times.push_back(host.Draw(picture));
    const double seconds = Median(times);

    state.SetLabel(std::string(KernelName(host.kernel)));
    state.counters["picture_s"] = seconds;
    state.counters["reference_s"] = referenceSeconds;
    state.counters["x_reference"] = referenceSeconds / seconds;
    state.counters["identical"] = SamePicture(host.Bitmap(picture.view), referenceColors);
    return seconds;
}

// The reference's time is the median of a few runs; steps_per_s counts its rule steps per second of
// the fast drawing.
void StoredPictureVersusReference(benchmark::State& state)
{
    const BenchPicture picture = StoredPicture(View(state.range(0)));
    const StoredReference reference = ReferenceOf(SetupOf(picture));
    const double seconds = TimeDrawings(state, picture, reference.seconds, reference.colors);
    state.counters["steps_per_s"] = double(reference.steps) / seconds;
}

// The stored fields at twice the stored picture's width and height; the reference is timed once.
void BigPictureVersusReference(benchmark::State& state)
{
    const BenchPicture picture = BigPicture(View(state.range(0)));
    std::vector<uint32_t> referenceColors;
    const double referenceSeconds = ReferenceColors(SetupOf(picture), referenceColors);
    TimeDrawings(state, picture, referenceSeconds, referenceColors);
}

// Hands out every pixel of a picture in one run.
class AllPixels final : public PixelRuns {
public:
    explicit AllPixels(uint32_t pixels) : pixels_(pixels) {}
    bool Next(uint32_t& begin, uint32_t& end) override
    {
        if (handedOut_)
            return false;
        handedOut_ = true;
        begin = 0;
        end = pixels_;
        return true;
    }

private:
    const uint32_t pixels_;
    bool handedOut_ = false;
};

// One kernel on one thread over the whole picture, without the frame: steps_per_s and x_reference as above.
void StoredPictureOneKernelOneThread(benchmark::State& state)
{
    const Kernel kernel = kAllKernels[state.range(1)];
    if (!KernelSupported(kernel)) {
        state.SkipWithError("this processor lacks the kernel's instructions");
        return;
    }
    const BenchPicture picture = StoredPicture(View(state.range(0)));
    const DrawingSetup setup = SetupOf(picture);
    const StoredReference reference = ReferenceOf(setup);

    std::vector<uint32_t> colors(reference.colors.size());
    const CancelToken notCancelled{false};
    double seconds = 0.0;
    for (auto _ : state) {
        const PixelJob job = PixelJobOf(setup, 0, colors.data());
        AllPixels runs(uint32_t(colors.size()));
        const auto start = BenchClock::now();
        ComputeRuns(kernel, job, runs, notCancelled);
        seconds += SecondsSince(start);
    }
    seconds /= double(state.iterations());

    state.SetLabel(std::string(KernelName(kernel)));
    state.counters["x_reference"] = reference.seconds / seconds;
    state.counters["steps_per_s"] = double(reference.steps) / seconds;
    state.counters["identical"] = colors == reference.colors;
}

} // namespace

BENCHMARK(StoredPictureOneKernelOneThread)
    ->ArgNames({"view", "kernel"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(StoredPictureVersusReference)
    ->ArgName("view")
    ->DenseRange(0, 2)
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BigPictureVersusReference)
    ->ArgName("view")
    ->DenseRange(0, 2)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
