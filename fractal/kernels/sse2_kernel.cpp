// The fast per-pixel loop on 2-wide SSE2 vectors, which every x86-64 processor has.
#include "fractal/kernels/kernel_entries.h"
#include "fractal/kernels/lane_kernel.h"

#include <emmintrin.h>

namespace sse2 {
namespace {

struct Lanes {
    static constexpr int kWidth = 2;
    using Real = __m128d;
    using Mask = __m128d; // all bits set in a lane that is still going
    using Count = __m128i;

    static Real Load(const double* from) { return _mm_load_pd(from); }
    static Real LoadUnaligned(const double* from) { return _mm_loadu_pd(from); }
    static void Store(double* to, Real value) { _mm_store_pd(to, value); }
    static Count LoadCount(const uint64_t* from) { return _mm_load_si128(reinterpret_cast<const __m128i*>(from)); }
    static void StoreCount(uint64_t* to, Count value) { _mm_store_si128(reinterpret_cast<__m128i*>(to), value); }
    static Real Broadcast(double value) { return _mm_set1_pd(value); }
    static Mask AllLanes() { return _mm_castsi128_pd(_mm_set1_epi64x(-1)); }
    // cmplt is the ordered comparison: a NaN fails it, as in the scalar test.
    static Mask StillBelow(Mask going, Real value, Real limit) { return _mm_and_pd(going, _mm_cmplt_pd(value, limit)); }
    static Count BroadcastCount(uint64_t value) { return _mm_set1_epi64x(int64_t(value)); }
    // Step counts stay far below 2^63: steps - depth is negative exactly where steps < depth.
    static Mask StillShort(Mask going, Count steps, Count depth)
    {
        const __m128i highSigns = _mm_srai_epi32(_mm_sub_epi64(steps, depth), 31);
        return _mm_and_pd(going, _mm_castsi128_pd(_mm_shuffle_epi32(highSigns, _MM_SHUFFLE(3, 3, 1, 1))));
    }
    static Real SumWhere(Mask going, Real sum, Real a, Real b)
    {
        return _mm_or_pd(_mm_andnot_pd(going, sum), _mm_and_pd(going, _mm_add_pd(a, b)));
    }
    // Bit for bit equal: both 32-bit halves of the lane equal.
    static Mask SameBits(Mask going, Real a, Real b)
    {
        const __m128i halves = _mm_cmpeq_epi32(_mm_castpd_si128(a), _mm_castpd_si128(b));
        const __m128i lanes = _mm_and_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_and_pd(going, _mm_castsi128_pd(lanes));
    }
    static Count CountWhere(Count steps, Mask going) { return _mm_sub_epi64(steps, _mm_castpd_si128(going)); }
    static Count SelectCount(Mask where, Count value, Count otherwise)
    {
        const __m128i lanes = _mm_castpd_si128(where);
        return _mm_or_si128(_mm_and_si128(lanes, value), _mm_andnot_si128(lanes, otherwise));
    }
    static unsigned LaneBits(Mask going) { return unsigned(_mm_movemask_pd(going)); }
};

} // namespace
} // namespace sse2

RunOutcome Sse2KernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel)
{
    return RunLaneKernel<sse2::Lanes>(job, runs, cancel);
}
