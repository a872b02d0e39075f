// The fast per-pixel loop on 4-wide AVX2 vectors; its code built for AVX2, run only where it exists.
// Named before anything is included, and switched on for the kernel's code alone (kernel_target.h says why).
#define KVIRLAMO_KERNEL_TARGET "avx2"

#include "fractal/kernels/kernel_entries.h"
#include "fractal/kernels/lane_kernel.h"

#include <immintrin.h>

KVIRLAMO_KERNEL_TARGET_BEGIN
namespace avx2 {
namespace {

struct Lanes {
    static constexpr int kWidth = 4;
    using Real = __m256d;
    using Mask = __m256d; // all bits set in a lane that is still going
    using Count = __m256i;

    static Real Load(const double* from) { return _mm256_load_pd(from); }
    static Real LoadUnaligned(const double* from) { return _mm256_loadu_pd(from); }
    static void Store(double* to, Real value) { _mm256_store_pd(to, value); }
    static Count LoadCount(const uint64_t* from) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(from)); }
    static void StoreCount(uint64_t* to, Count value) { _mm256_store_si256(reinterpret_cast<__m256i*>(to), value); }
    static Real Broadcast(double value) { return _mm256_set1_pd(value); }
    static Mask AllLanes() { return _mm256_castsi256_pd(_mm256_set1_epi64x(-1)); }
    // Ordered, non-signalling less-than: a NaN fails it, as in the scalar test.
    static Mask StillBelow(Mask going, Real value, Real limit)
    {
        return _mm256_and_pd(going, _mm256_cmp_pd(value, limit, _CMP_LT_OQ));
    }
    static Count BroadcastCount(uint64_t value) { return _mm256_set1_epi64x(int64_t(value)); }
    // Step counts stay far below 2^63, so the signed comparison is the unsigned one.
    static Mask StillShort(Mask going, Count steps, Count depth)
    {
        return _mm256_and_pd(going, _mm256_castsi256_pd(_mm256_cmpgt_epi64(depth, steps)));
    }
    static Real SumWhere(Mask going, Real sum, Real a, Real b) { return _mm256_blendv_pd(sum, a + b, going); }
    static Mask SameBits(Mask going, Real a, Real b)
    {
        return _mm256_and_pd(going, _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_castpd_si256(a), _mm256_castpd_si256(b))));
    }
    static Count CountWhere(Count steps, Mask going) { return _mm256_sub_epi64(steps, _mm256_castpd_si256(going)); }
    static Count SelectCount(Mask where, Count value, Count otherwise)
    {
        return _mm256_castpd_si256(_mm256_blendv_pd(_mm256_castsi256_pd(otherwise), _mm256_castsi256_pd(value), where));
    }
    static unsigned LaneBits(Mask going) { return unsigned(_mm256_movemask_pd(going)); }
};

} // namespace
} // namespace avx2

RunOutcome Avx2KernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel)
{
    return RunLaneKernel<avx2::Lanes>(job, runs, cancel);
}
KVIRLAMO_KERNEL_TARGET_END
