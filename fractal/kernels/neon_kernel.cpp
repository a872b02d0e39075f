// The fast per-pixel loop on 2-wide NEON vectors, which every arm64 processor has.
#include "fractal/kernels/kernel_entries.h"
#include "fractal/kernels/lane_kernel.h"

#include <arm_neon.h>

namespace neon {
namespace {

// Only separate multiplies and adds: no fused multiply-add, which would round once instead of twice.
struct Lanes {
    static constexpr int kWidth = 2;
    using Real = float64x2_t;
    using Mask = uint64x2_t; // all bits set in a lane that is still going
    using Count = uint64x2_t;

    static Real Load(const double* from) { return vld1q_f64(from); }
    static Real LoadUnaligned(const double* from) { return vld1q_f64(from); }
    static void Store(double* to, Real value) { vst1q_f64(to, value); }
    static Count LoadCount(const uint64_t* from) { return vld1q_u64(from); }
    static void StoreCount(uint64_t* to, Count value) { vst1q_u64(to, value); }
    static Real Broadcast(double value) { return vdupq_n_f64(value); }
    static Mask AllLanes() { return vdupq_n_u64(~uint64_t(0)); }
    // vcltq_f64 is the ordered comparison: a NaN fails it, as in the scalar test.
    static Mask StillBelow(Mask going, Real value, Real limit) { return vandq_u64(going, vcltq_f64(value, limit)); }
    static Count BroadcastCount(uint64_t value) { return vdupq_n_u64(value); }
    static Mask StillShort(Mask going, Count steps, Count depth) { return vandq_u64(going, vcltq_u64(steps, depth)); }
    static Real SumWhere(Mask going, Real sum, Real a, Real b) { return vbslq_f64(going, vaddq_f64(a, b), sum); }
    static Mask SameBits(Mask going, Real a, Real b)
    {
        return vandq_u64(going, vceqq_u64(vreinterpretq_u64_f64(a), vreinterpretq_u64_f64(b)));
    }
    // A going lane holds all bits set, that is -1: subtracting it counts one step.
    static Count CountWhere(Count steps, Mask going) { return vsubq_u64(steps, going); }
    static Count SelectCount(Mask where, Count value, Count otherwise) { return vbslq_u64(where, value, otherwise); }
    static unsigned LaneBits(Mask going)
    {
        const uint64x2_t signs = vshrq_n_u64(going, 63);
        return unsigned(vgetq_lane_u64(signs, 0) | vgetq_lane_u64(signs, 1) << 1);
    }
};

} // namespace
} // namespace neon

RunOutcome NeonKernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel)
{
    return RunLaneKernel<neon::Lanes>(job, runs, cancel);
}
