// The floor under the deep pictures: the Mandelbrot rule iterated plainly in many bits (the tests'
// plain rule), per step, at the bits of pictures 1e-30 to 1e-300 wide. A deep picture drawn so would
// take its steps (as --time reports them) times this.
#include "tests/fractal/deep/plain_deep_rule.h"

#include <benchmark/benchmark.h>

namespace {

constexpr uint64_t kSteps = 20000;

// A point of the cardioid, which never escapes: every step is taken.
DeepWindow CardioidPoint(mpfr_prec_t bits)
{
    DeepWindow window;
    window.x0 = *BigReal::FromDecimal("-0.1", bits);
    window.x1 = *BigReal::FromDecimal("0", bits);
    window.y0 = *BigReal::FromDecimal("0", bits);
    window.y1 = *BigReal::FromDecimal("0.1", bits);
    window.width = window.height = 1;
    window.depth = kSteps;
    window.bits = bits;
    return window;
}

void PlainManyBitSteps(benchmark::State& state)
{
    const DeepWindow window = CardioidPoint(mpfr_prec_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainDeepSteps(window, 0, 0, window.bits));
    state.counters["steps_per_second"] =
        benchmark::Counter(double(kSteps), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(PlainManyBitSteps)->Arg(128)->Arg(275)->Arg(512)->Arg(1024)->Arg(1280)->Unit(benchmark::kMillisecond);

} // namespace
