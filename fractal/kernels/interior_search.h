// Where a kernel tries the proof that a Mandelbrot point never escapes (rules/interior_proof.h): once
// for each pixel that the short pass leaves going, and then at checkpoints for the lanes whose orbit
// has settled.
//
// The proof costs a few steps' work, and holds only once an orbit is near its attracting cycle, so in
// the lanes it is tried only where the state has moved little since the checkpoint before (32 steps,
// a multiple of periods 1 and 2); a lane that has just taken its pixel has no such state yet.
#pragma once

#include "fractal/kernels/kernel_target.h"
#include "fractal/kernels/lane_vectors.h"
#include "fractal/kernels/pixel_job.h"
#include "fractal/rules/interior_proof.h"
#include "fractal/rules/pixel_colors.h"

#include <cstdint>
#include <limits>

KVIRLAMO_KERNEL_TARGET_BEGIN
namespace {

// Where the proof holds for the Mandelbrot pixel in place i of `states`, gives it its colour, the
// depth's, and says so.
template <int kLanes>
[[gnu::always_inline]] inline bool ColorIfProven(const PixelJob& job, const PixelStates<kLanes>& states, int i)
{
    if (AttractingPeriod(states.cx[i], states.cy[i]) == 0 ||
        !ProvenNeverEscapes(states.zr[i], states.zi[i], states.cx[i], states.cy[i]))
        return false;
    job.colors[states.pixel[i]] = MandelbrotColorAfter(job.depth, job.adder);
    return true;
}

template <int kLanes>
class InteriorSearch {
public:
    // |z - z at the checkpoint before|^2 below which a lane's orbit counts as settled.
    static constexpr double kSettledSquaredMove = 0x1p-14;

    const double* EarlierZr() const { return earlierZr_; }
    const double* EarlierZi() const { return earlierZi_; }

    // The lane has taken a new pixel: it has no earlier state, and NaN fails the comparison.
    void Start(int lane) { earlierZr_[lane] = earlierZi_[lane] = std::numeric_limits<double>::quiet_NaN(); }

    // At a checkpoint, once its pixels have been looked at: the states to compare with at the next.
    void Remember(const PixelStates<kLanes>& lanes)
    {
        for (int lane = 0; lane < kLanes; ++lane) {
            earlierZr_[lane] = lanes.zr[lane];
            earlierZi_[lane] = lanes.zi[lane];
        }
    }

    void Move(int from, int to)
    {
        earlierZr_[to] = earlierZr_[from];
        earlierZi_[to] = earlierZi_[from];
    }

private:
    alignas(64) double earlierZr_[kLanes] = {};
    alignas(64) double earlierZi_[kLanes] = {};
};

} // namespace
KVIRLAMO_KERNEL_TARGET_END
