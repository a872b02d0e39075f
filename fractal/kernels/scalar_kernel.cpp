// The fast per-pixel loop on plain doubles, one lane per variable: for any processor.
#include "fractal/kernels/kernel_entries.h"
#include "fractal/kernels/lane_kernel.h"

#include <cstring>

namespace scalar {
namespace {

// Gives RunLaneKernel the operations it is instantiated with here, each on one plain value, so the
// shared loop runs without vector instructions. A mask is a single bool: every test takes the mask
// so far and ands its own result into it, so a lane that has dropped out cannot come back through
// a later test. The masks then decide whether a sum or a step count moves on or keeps its value.
struct Lanes {
    static constexpr int kWidth = 1;
    using Real = double;
    using Mask = bool;
    using Count = uint64_t;

    static Real Load(const double* from) { return *from; }
    static Real LoadUnaligned(const double* from) { return *from; }
    static void Store(double* to, Real value) { *to = value; }
    static Count LoadCount(const uint64_t* from) { return *from; }
    static void StoreCount(uint64_t* to, Count value) { *to = value; }
    static Real Broadcast(double value) { return value; }
    static Mask AllLanes() { return true; }
    static Mask StillBelow(Mask going, Real value, Real limit) { return going & (value < limit); }
    static Count BroadcastCount(uint64_t value) { return value; }
    static Mask StillShort(Mask going, Count steps, Count depth) { return going & (steps < depth); }
    static Real SumWhere(Mask going, Real sum, Real a, Real b) { return going ? a + b : sum; }
    static Mask SameBits(Mask going, Real a, Real b)
    {
        // The bits are compared because == would take 0.0 and -0.0 as equal.
        uint64_t aBits, bBits;
        std::memcpy(&aBits, &a, sizeof aBits);
        std::memcpy(&bBits, &b, sizeof bBits);
        return going & (aBits == bBits);
    }
    // A true mask adds 1 and a false one 0.
    static Count CountWhere(Count steps, Mask going) { return steps + going; }
    static Count SelectCount(Mask where, Count value, Count otherwise) { return where ? value : otherwise; }
    static unsigned LaneBits(Mask going) { return going; }
};

} // namespace
} // namespace scalar

RunOutcome ScalarKernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel)
{
    return RunLaneKernel<scalar::Lanes>(job, runs, cancel);
}
