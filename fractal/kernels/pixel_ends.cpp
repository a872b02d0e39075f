// How a kernel ends a pixel: its colour from its steps, and the jump of a repeating point to its end.
#include "fractal/kernels/pixel_ends.h"

#include "fractal/kernels/rule_steps.h"
#include "fractal/rules/pixel_colors.h"

#include <cstring>
#include <optional>

namespace {

// Steps between two looks at the cancel flag while a repeating point is stepped on to its end.
constexpr uint64_t kStepsBetweenCancelChecks = uint64_t(1) << 16;

template <View view>
bool StepOn(const CancelToken& cancel, double& zr, double& zi, double& sumsq, double cx, double cy, uint64_t count)
{
    for (uint64_t done = 0; done < count; ++done) {
        if (done % kStepsBetweenCancelChecks == kStepsBetweenCancelChecks - 1 && cancel.load(std::memory_order_relaxed))
            return false;
        double zr2, zi2;
        RuleStep<view>(zr, zi, zr2, zi2, cx, cy);
        sumsq = zr2 + zi2;
    }
    return true;
}

bool SameState(double zr, double zi, double otherZr, double otherZi)
{
    return std::memcmp(&zr, &otherZr, sizeof zr) == 0 && std::memcmp(&zi, &otherZi, sizeof zi) == 0;
}

// The state's own period: the steps until it first comes back to itself, bit for bit. The
// repetition found may span many periods; this keeps the stepping on to the depth short.
// None when cancelled meanwhile.
template <View view>
std::optional<uint64_t> OwnPeriod(const CancelToken& cancel, double zr, double zi, double cx, double cy, uint64_t span)
{
    double stepZr = zr, stepZi = zi;
    for (uint64_t period = 1; period < span; ++period) {
        if (period % kStepsBetweenCancelChecks == 0 && cancel.load(std::memory_order_relaxed))
            return std::nullopt;
        double zr2, zi2;
        RuleStep<view>(stepZr, stepZi, zr2, zi2, cx, cy);
        if (SameState(stepZr, stepZi, zr, zi))
            return period;
    }
    return span;
}

template <View view>
bool StepToDepth(const PixelJob& job, double& zr, double& zi, double& sumsq, double cx, double cy, uint64_t steps,
                 uint64_t span, const CancelToken& cancel)
{
    const std::optional<uint64_t> period = OwnPeriod<view>(cancel, zr, zi, cx, cy, span);
    return period && StepOn<view>(cancel, zr, zi, sumsq, cx, cy, (job.depth - steps) % *period);
}

} // namespace

uint32_t PixelColor(const PixelJob& job, uint64_t steps, double sumsq)
{
    switch (job.view) {
    case View::Mandelbrot:
        return MandelbrotColorAfter(steps, job.adder);
    case View::Julia:
        return JuliaColorAfter(steps, job.depth, sumsq);
    case View::Dragon:
        return DragonColorAfter(steps, job.depth, sumsq);
    }
    return 0;
}

bool RepeatingPixelColor(const PixelJob& job, double zr, double zi, double sumsq, double cx, double cy,
                         uint64_t steps, uint64_t period, const CancelToken& cancel, uint32_t& color)
{
    // From here on the states, and so the escape tests, repeat with the period: the state at the
    // depth is the one (depth - steps) mod period steps on.
    bool finished = true;
    switch (job.view) {
    case View::Mandelbrot:
        break; // its colour depends on the number of steps alone
    case View::Julia:
        finished = StepToDepth<View::Julia>(job, zr, zi, sumsq, cx, cy, steps, period, cancel);
        break;
    case View::Dragon:
        finished = StepToDepth<View::Dragon>(job, zr, zi, sumsq, cx, cy, steps, period, cancel);
        break;
    }
    if (finished)
        color = PixelColor(job, job.depth, sumsq);
    return finished;
}
