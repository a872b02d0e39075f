// The fast per-pixel loop on 8-wide AVX-512 vectors; its code built for AVX-512, run only where it exists.
// Named before anything is included, and switched on for the kernel's code alone (kernel_target.h says why).
#define KVIRLAMO_KERNEL_TARGET "avx512f"

#include "fractal/kernels/kernel_entries.h"
#include "fractal/kernels/lane_kernel.h"

#include <immintrin.h>

KVIRLAMO_KERNEL_TARGET_BEGIN
namespace avx512 {
namespace {

struct Lanes {
    static constexpr int kWidth = 8;
    using Real = __m512d;
    using Mask = __mmask8;
    using Count = __m512i;

    static Real Load(const double* from) { return _mm512_load_pd(from); }
    static Real LoadUnaligned(const double* from) { return _mm512_loadu_pd(from); }
    static void Store(double* to, Real value) { _mm512_store_pd(to, value); }
    static Count LoadCount(const uint64_t* from) { return _mm512_load_si512(from); }
    static void StoreCount(uint64_t* to, Count value) { _mm512_store_si512(to, value); }
    static Real Broadcast(double value) { return _mm512_set1_pd(value); }
    static Mask AllLanes() { return 0xFF; }
    // Ordered, non-signalling less-than: a NaN fails it, as in the scalar test.
    static Mask StillBelow(Mask going, Real value, Real limit) { return _mm512_mask_cmp_pd_mask(going, value, limit, _CMP_LT_OQ); }
    static Count BroadcastCount(uint64_t value) { return _mm512_set1_epi64(int64_t(value)); }
    static Mask StillShort(Mask going, Count steps, Count depth) { return _mm512_mask_cmplt_epu64_mask(going, steps, depth); }
    static Real SumWhere(Mask going, Real sum, Real a, Real b) { return _mm512_mask_add_pd(sum, going, a, b); }
    static Mask SameBits(Mask going, Real a, Real b)
    {
        return _mm512_mask_cmpeq_epi64_mask(going, _mm512_castpd_si512(a), _mm512_castpd_si512(b));
    }
    static Count CountWhere(Count steps, Mask going)
    {
        return _mm512_mask_add_epi64(steps, going, steps, _mm512_set1_epi64(1));
    }
    static Count SelectCount(Mask where, Count value, Count otherwise) { return _mm512_mask_blend_epi64(where, otherwise, value); }
    static unsigned LaneBits(Mask going) { return going; }
};

} // namespace
} // namespace avx512

RunOutcome Avx512KernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel)
{
    return RunLaneKernel<avx512::Lanes>(job, runs, cancel);
}
KVIRLAMO_KERNEL_TARGET_END
