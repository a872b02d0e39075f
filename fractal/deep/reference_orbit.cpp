// The orbit of one point of a deep window, computed in many bits and kept in doubles.
//
// The bound: let Ẑ be the many-bit values and Z the exact orbit, ε_j ≥ |Z_j − Ẑ_j|. One step squares
// and adds C, so Z_{j+1} − Ẑ_{j+1} is (Z_j − Ẑ_j)(Z_j + Ẑ_j) plus the step's rounding; each of its five
// roundings to `bits` bits is at most 2^-bits of a result no larger than |Ẑ_j|² + |C| (in the norm
// |re| + |im|, which bounds the Euclidean one), so ε_{j+1} = ε_j (2 |Ẑ_j| + ε_j) + 2^(4-bits) (|Ẑ_j|² + |C|).
// The growth is taken in the Euclidean norm: |re| + |im| would grow the bound by up to √2 a step more
// than the orbit's differences do. The bound is itself
// carried in MPFR numbers rounded up, whose exponent does not underflow as a double's would.
#include "fractal/deep/reference_orbit.h"

#include "fractal/rules/upper_bound.h"

#include <cmath>

namespace {

// The orbit is kept while the many-bit iteration's bound stays below this: beyond it, the pixels' differences would be
// followed with an error that their own bounds would soon find too large.
constexpr double kLargestError = 0x1p-60;
constexpr double kUnitRoundoff = 0x1p-53;

// |re + im i| of a many-bit complex number, rounded up, at the precision of `norm` (53 bits).
void NormUp(mpfr_ptr norm, mpfr_srcptr re, mpfr_srcptr im)
{
    BigReal square(mpfr_get_prec(norm));
    mpfr_sqr(norm, re, MPFR_RNDU);
    mpfr_sqr(square.get(), im, MPFR_RNDU);
    mpfr_add(norm, norm, square.get(), MPFR_RNDU);
    mpfr_sqrt(norm, norm, MPFR_RNDU);
}

} // namespace

ReferenceOrbit ComputeReferenceOrbit(const BigReal& cx, const BigReal& cy, uint64_t steps, mpfr_prec_t bits)
{
    ReferenceOrbit orbit{cx, cy, {}, {}, {}};
    BigReal zr(bits), zi(bits), zr2(bits), zi2(bits);
    BigReal bound(53), norm(53), constantNorm(53), growth(53), rounding(53);
    NormUp(constantNorm.get(), cx.get(), cy.get());
    for (uint64_t j = 0;; ++j) {
        const double r = zr.ToDouble(), i = zi.ToDouble();
        const double stored = (UpperBound(mpfr_get_d(bound.get(), MPFR_RNDU)) +
                               (UpperBound(std::fabs(r)) + UpperBound(std::fabs(i))) * UpperBound(2.0 * kUnitRoundoff))
                                  .Value();
        if (mpfr_cmp_d(bound.get(), kLargestError) > 0)
            break;
        orbit.zr.push_back(r);
        orbit.zi.push_back(i);
        orbit.error.push_back(stored);
        if (j >= steps || r * r + i * i >= 4.0)
            break;
        // ε ← ε (2 |Ẑ| + ε) + 2^(4 − bits) (|Ẑ|² + |C|)
        NormUp(norm.get(), zr.get(), zi.get());
        mpfr_mul_2ui(growth.get(), norm.get(), 1, MPFR_RNDU);
        mpfr_add(growth.get(), growth.get(), bound.get(), MPFR_RNDU);
        mpfr_mul(bound.get(), bound.get(), growth.get(), MPFR_RNDU);
        mpfr_sqr(rounding.get(), norm.get(), MPFR_RNDU);
        mpfr_add(rounding.get(), rounding.get(), constantNorm.get(), MPFR_RNDU);
        mpfr_mul_2si(rounding.get(), rounding.get(), 4 - long(bits), MPFR_RNDU);
        mpfr_add(bound.get(), bound.get(), rounding.get(), MPFR_RNDU);

        mpfr_sqr(zr2.get(), zr.get(), MPFR_RNDN);
        mpfr_sqr(zi2.get(), zi.get(), MPFR_RNDN);
        mpfr_mul(zi.get(), zi.get(), zr.get(), MPFR_RNDN);
        mpfr_mul_2ui(zi.get(), zi.get(), 1, MPFR_RNDN);
        mpfr_add(zi.get(), zi.get(), cy.get(), MPFR_RNDN);
        mpfr_sub(zr.get(), zr2.get(), zi2.get(), MPFR_RNDN);
        mpfr_add(zr.get(), zr.get(), cx.get(), MPFR_RNDN);
    }
    return orbit;
}
