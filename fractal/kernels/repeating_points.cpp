// How a kernel ends a repeating point: the jump to its end and its colour there.
#include "fractal/kernels/repeating_points.h"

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

bool RepeatingPixelColor(const PixelJob& job, double zr, double zi, double sumsq, double cx, double cy,
                         uint64_t steps, uint64_t span, const CancelToken& cancel, uint32_t& color)
{
    return WithView(job.view, [&](auto view) {
        // From here on the states, and so the escape tests, repeat every `span` steps, and so with the
        // state's own period: the state at the depth is the one (depth - steps) mod period steps on.
        // The Mandelbrot colour depends on the number of steps alone.
        if constexpr (view != View::Mandelbrot)
            if (!StepToDepth<view>(job, zr, zi, sumsq, cx, cy, steps, span, cancel))
                return false;
        color = ColorAfter<view>(job.depth, job.depth, job.adder, sumsq);
        return true;
    });
}
