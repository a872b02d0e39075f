// The fast per-pixel loop on 8-wide AVX-512 vectors; built with AVX-512 enabled, run only where it exists.
#include "fractal/kernels/kernel_entries.h"
#include "fractal/kernels/lane_kernel.h"

#include <immintrin.h>

namespace {

struct Avx512Lanes {
    static constexpr int kWidth = 8;
    static constexpr bool kColorsInVectors = true;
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

    // For colours worked out on the vectors. (The zero-masking forms: the plain ones trip a false
    // warning of GCC 12 on their undefined source.)
    static Real TruncateToWhole(Real value)
    {
        return _mm512_maskz_roundscale_pd(0xFF, value, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    }
    static Real FloorToWhole(Real value) { return _mm512_maskz_roundscale_pd(0xFF, value, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static Real Select(Mask where, Real value, Real otherwise) { return _mm512_mask_blend_pd(where, otherwise, value); }
    // Whole numbers below 2^31, stored as 32-bit integers.
    static void StoreWholeAsUint32(uint32_t* to, Real whole)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm512_maskz_cvttpd_epi32(0xFF, whole));
    }
};

} // namespace

// The passed tests as the largest bit pattern of zr2 + zi2 seen, which needs no mask: zr2 + zi2 is
// never negative, so its bits, taken as an unsigned number, lie below those of 4.0 exactly where
// it is below 4.0 (a NaN, of either sign, lies above).
template <>
struct PassedTests<Avx512Lanes> {
    using Record = __m512i;
    static Record AllPassed() { return _mm512_setzero_si512(); }
    static Record Test(Record passed, __m512d sumsq, __m512d)
    {
        return _mm512_maskz_max_epu64(0xFF, passed, _mm512_castpd_si512(sumsq));
    }
    static __mmask8 PassedAll(Record passed, __m512d four) { return _mm512_cmplt_epu64_mask(passed, _mm512_castpd_si512(four)); }
    // The lane-wise smallest record of the vectors, looked at once.
    template <int kN>
    static bool AnyPassed(const Record (&passed)[kN], __m512d four)
    {
        Record least = passed[0];
        for (int v = 1; v < kN; ++v)
            least = _mm512_maskz_min_epu64(0xFF, least, passed[v]);
        return PassedAll(least, four) != 0;
    }
};

std::unique_ptr<PixelComputation> StartAvx512Kernel(PixelJob& job)
{
    return StartLaneKernel<Avx512Lanes, 4>(job);
}
