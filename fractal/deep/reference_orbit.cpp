// The orbit of one point of a deep window, computed in many bits and kept in doubles.
//
// The bound: let Ẑ be the many-bit values and Z the exact orbit, ε_j ≥ |Z_j − Ẑ_j|. One step squares
// and adds C, so Z_{j+1} − Ẑ_{j+1} is (Z_j − Ẑ_j)(Z_j + Ẑ_j) plus the step's rounding; each of its
// roundings to `bits` bits is at most 2^-bits of a result no larger than |Ẑ_j|² + |C| (in the norm
// |re| + |im|, which bounds the Euclidean one), so ε_{j+1} = ε_j (2 |Ẑ_j| + ε_j) + 2^(4-bits) (|Ẑ_j|² + |C|),
// the last term only where an operation rounded (MPFR's ternary value): an orbit of exact numbers
// (C = −2: 0, −2, 2, 2, ...; C = i) keeps ε = 0, and its pixels' escape tests near the circle their
// precision.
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
    ReferenceOrbit orbit{cx, cy, {}, {}, {}, {}, {}};
    BigReal zr(bits), zi(bits), zr2(bits), zi2(bits), gap(bits);
    BigReal bound(53), norm(53), constantNorm(53), growth(53), rounding(53), gapBound(53), carried(53);
    NormUp(constantNorm.get(), cx.get(), cy.get());
    const UpperBound doubleRounding(kUnitRoundoff);
    for (uint64_t j = 0;; ++j) {
        if (mpfr_cmp_d(bound.get(), kLargestError) > 0)
            break;
        const bool squaresRounded =
            (mpfr_sqr(zr2.get(), zr.get(), MPFR_RNDN) | mpfr_sqr(zi2.get(), zi.get(), MPFR_RNDN)) != 0;
        const double r = zr.ToDouble(), i = zi.ToDouble();
        orbit.zr.push_back(r);
        orbit.zi.push_back(i);
        orbit.error.push_back((UpperBound(mpfr_get_d(bound.get(), MPFR_RNDU)) +
                               (UpperBound(std::fabs(r)) + UpperBound(std::fabs(i))) * doubleRounding)
                                  .Value());
        // |Z|² − 4 and its bound: ε (2 |Ẑ| + ε), and 2^(3 − bits) (|Ẑ|² + 4) if a rounding took place.
        NormUp(norm.get(), zr.get(), zi.get());
        mpfr_mul_2ui(growth.get(), norm.get(), 1, MPFR_RNDU);
        mpfr_add(growth.get(), growth.get(), bound.get(), MPFR_RNDU);
        mpfr_mul(carried.get(), bound.get(), growth.get(), MPFR_RNDU);
        mpfr_set(gapBound.get(), carried.get(), MPFR_RNDU);
        const bool gapRounded = (mpfr_add(gap.get(), zr2.get(), zi2.get(), MPFR_RNDN) |
                                 mpfr_sub_ui(gap.get(), gap.get(), 4, MPFR_RNDN)) != 0;
        if (squaresRounded || gapRounded) {
            mpfr_sqr(rounding.get(), norm.get(), MPFR_RNDU);
            mpfr_add_ui(rounding.get(), rounding.get(), 4, MPFR_RNDU);
            mpfr_mul_2si(rounding.get(), rounding.get(), 3 - long(bits), MPFR_RNDU);
            mpfr_add(gapBound.get(), gapBound.get(), rounding.get(), MPFR_RNDU);
        }
        const double gapValue = gap.ToDouble();
        orbit.gap.push_back(gapValue);
        orbit.gapError.push_back(
            (UpperBound(mpfr_get_d(gapBound.get(), MPFR_RNDU)) + UpperBound(std::fabs(gapValue)) * doubleRounding)
                .Value());
        if (j >= steps || mpfr_sgn(gap.get()) > 0)
            break;
        // ε ← ε (2 |Ẑ| + ε) + 2^(4 − bits) (|Ẑ|² + |C|) if a rounding took place.
        mpfr_set(bound.get(), carried.get(), MPFR_RNDU);
        int stepRounded = mpfr_mul(zi.get(), zi.get(), zr.get(), MPFR_RNDN);
        mpfr_mul_2ui(zi.get(), zi.get(), 1, MPFR_RNDN);
        stepRounded |= mpfr_add(zi.get(), zi.get(), cy.get(), MPFR_RNDN);
        stepRounded |= mpfr_sub(zr.get(), zr2.get(), zi2.get(), MPFR_RNDN);
        stepRounded |= mpfr_add(zr.get(), zr.get(), cx.get(), MPFR_RNDN);
        if (stepRounded != 0 || squaresRounded) {
            mpfr_sqr(rounding.get(), norm.get(), MPFR_RNDU);
            mpfr_add(rounding.get(), rounding.get(), constantNorm.get(), MPFR_RNDU);
            mpfr_mul_2si(rounding.get(), rounding.get(), 4 - long(bits), MPFR_RNDU);
            mpfr_add(bound.get(), bound.get(), rounding.get(), MPFR_RNDU);
        }
    }
    return orbit;
}
