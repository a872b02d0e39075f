// The table of a deep picture's bulk steps built for a reference orbit of a million steps: its time, its
// size, and how far its first step reaches.
#include "fractal/deep/bilinear_steps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// The orbit of a point near the Feigenbaum point, which stays bounded, in doubles: numbers of the
// right kind for the table (its exactness does not change the table's work).
void FeigenbaumOrbit(size_t steps, std::vector<double>& zr, std::vector<double>& zi)
{
    const double cx = -1.4011551890920506, cy = 1e-12;
    zr.assign(1, 0.0);
    zi.assign(1, 0.0);
    for (size_t k = 0; k < steps; ++k) {
        const double x = zr.back(), y = zi.back();
        zr.push_back(x * x - y * y + cx);
        zi.push_back(2.0 * x * y + cy);
    }
}

// A picture 1e-100 wide of 1280 pixels: |δc| up to a few 1e-101, in the unit 2^-340.
void BilinearStepsTable(benchmark::State& state)
{
    std::vector<double> zr, zi;
    FeigenbaumOrbit(size_t(state.range(0)), zr, zi);
    const std::vector<double> error(zr.size(), 0x1p-200);
    const int unitExponent = -340;
    const double deltaCMax = std::ldexp(1e-100, -unitExponent);
    size_t count = 0;
    uint32_t firstLength = 0;
    for (auto _ : state) {
        const BilinearSteps steps(zr, zi, error, deltaCMax, unitExponent);
        count = steps.StepCount();
        const BilinearStep* first = steps.Longest(1, deltaCMax);
        firstLength = first ? first->length : 0;
        benchmark::DoNotOptimize(first);
    }
    state.counters["steps"] = double(count);
    state.counters["MB"] = double(count * sizeof(BilinearStep)) / 1e6;
    state.counters["first_length"] = firstLength;
}

} // namespace

BENCHMARK(BilinearStepsTable)->ArgName("M")->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
