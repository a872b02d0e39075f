// The Mandelbrot rule iterated plainly in many bits.
#include "plain_deep_rule.h"

uint64_t PlainDeepSteps(const DeepWindow& window, uint32_t column, uint32_t row, mpfr_prec_t bits)
{
    BigReal cx, cy;
    RoundedPoint(ExactPixelPoint(window, column, row), bits, cx, cy);
    BigReal zr(bits), zi(bits), zr2(bits), zi2(bits), squared(bits);
    uint64_t steps = 0;
    // As the rule: the test looks at |z|² before the latest step.
    for (; steps < window.depth && mpfr_cmp_ui(squared.get(), 4) < 0; ++steps) {
        mpfr_sqr(zr2.get(), zr.get(), MPFR_RNDN);
        mpfr_sqr(zi2.get(), zi.get(), MPFR_RNDN);
        mpfr_add(squared.get(), zr2.get(), zi2.get(), MPFR_RNDN);
        mpfr_mul(zi.get(), zi.get(), zr.get(), MPFR_RNDN);
        mpfr_mul_2ui(zi.get(), zi.get(), 1, MPFR_RNDN);
        mpfr_add(zi.get(), zi.get(), cy.get(), MPFR_RNDN);
        mpfr_sub(zr.get(), zr2.get(), zi2.get(), MPFR_RNDN);
        mpfr_add(zr.get(), zr.get(), cx.get(), MPFR_RNDN);
    }
    return steps;
}
