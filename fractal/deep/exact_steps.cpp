// One deep pixel's steps found in many bits, with a rigorous bound.
//
// The bound η ≥ |z_j − ẑ_j| (the Euclidean norm, to which each part's rounding adds at most its own
// size) grows by one step as (z − ẑ)(z + ẑ), η (2 |ẑ| + η), plus the step's roundings: each rounded
// operation errs by at most 2^-bits of its result, and an exact one (MPFR's ternary value 0) by
// nothing, so that an orbit of exact numbers (c = −2: 0, −2, 2, 2, ...) keeps η = 0 and its |z|² = 4 is
// told as the escape that it is. c itself, rounded at the same bits unless it is exact there, adds its
// rounding to η at every step. The bound is carried in MPFR numbers rounded up, whose exponent does
// not underflow.
#include "fractal/deep/exact_steps.h"

#include <algorithm>

namespace {

constexpr int kDoublings = 4;

// bound += |result| 2^-bits where the operation that gave it rounded (ternary ≠ 0).
void AddRounding(BigReal& bound, int ternary, const BigReal& result, BigReal& scratch)
{
    if (ternary == 0)
        return;
    mpfr_abs(scratch.get(), result.get(), MPFR_RNDU);
    mpfr_mul_2si(scratch.get(), scratch.get(), -long(result.Bits()), MPFR_RNDU);
    mpfr_add(bound.get(), bound.get(), scratch.get(), MPFR_RNDU);
}

enum class Escape { No, Yes, Unknown };

struct Attempt {
    Escape last = Escape::No;
    uint64_t steps = 0;
};

Attempt Iterate(const ExactPoint& c, uint64_t depth, mpfr_prec_t bits)
{
    BigReal cx, cy;
    const PointExactness exact = RoundedPoint(c, bits, cx, cy);
    BigReal cError(53);
    for (const auto& [part, isExact] : {std::pair<const BigReal*, bool>{&cx, exact.x}, {&cy, exact.y}}) {
        if (isExact)
            continue;
        BigReal rounding(53);
        mpfr_abs(rounding.get(), part->get(), MPFR_RNDU);
        mpfr_mul_2si(rounding.get(), rounding.get(), -long(bits), MPFR_RNDU);
        mpfr_add(cError.get(), cError.get(), rounding.get(), MPFR_RNDU);
    }
    BigReal zr(bits), zi(bits), zr2(bits), zi2(bits), squared(bits), product(bits);
    BigReal eta(53), norm(53), margin(53), scratch(53), growth(53), stepRounding(53);
    BigReal low(bits + 64), high(bits + 64);
    for (uint64_t s = 0;; ++s) {
        if (s + 1 >= depth)
            return {Escape::No, depth};
        // |z|² and its error: the squares' and sum's roundings, and 2 |ẑ| η + η².
        mpfr_set_zero(stepRounding.get(), 1);
        AddRounding(stepRounding, mpfr_sqr(zr2.get(), zr.get(), MPFR_RNDN), zr2, scratch);
        AddRounding(stepRounding, mpfr_sqr(zi2.get(), zi.get(), MPFR_RNDN), zi2, scratch);
        mpfr_set(margin.get(), stepRounding.get(), MPFR_RNDU);
        AddRounding(margin, mpfr_add(squared.get(), zr2.get(), zi2.get(), MPFR_RNDN), squared, scratch);
        mpfr_sqr(norm.get(), zr.get(), MPFR_RNDU);
        mpfr_sqr(scratch.get(), zi.get(), MPFR_RNDU);
        mpfr_add(norm.get(), norm.get(), scratch.get(), MPFR_RNDU);
        mpfr_sqrt(norm.get(), norm.get(), MPFR_RNDU); // |ẑ|, rounded up
        mpfr_mul_2ui(growth.get(), norm.get(), 1, MPFR_RNDU);
        mpfr_add(growth.get(), growth.get(), eta.get(), MPFR_RNDU);
        mpfr_mul(scratch.get(), eta.get(), growth.get(), MPFR_RNDU); // η (2 |ẑ| + η)
        mpfr_add(margin.get(), margin.get(), scratch.get(), MPFR_RNDU);
        // Decided when |ẑ|² − margin ≥ 4 or |ẑ|² + margin < 4, both checked exactly in MPFR's rounding.
        mpfr_sub(low.get(), squared.get(), margin.get(), MPFR_RNDD);
        mpfr_add(high.get(), squared.get(), margin.get(), MPFR_RNDU);
        if (mpfr_cmp_ui(low.get(), 4) >= 0)
            return {Escape::Yes, s + 1};
        if (mpfr_cmp_ui(high.get(), 4) >= 0)
            return {Escape::Unknown, s};
        // z ← z² + c, η ← η (2 |ẑ| + η) + the roundings of the squares and of the three further operations.
        mpfr_set(eta.get(), scratch.get(), MPFR_RNDU);
        mpfr_add(eta.get(), eta.get(), stepRounding.get(), MPFR_RNDU);
        const int productRounded = mpfr_mul(product.get(), zr.get(), zi.get(), MPFR_RNDN);
        mpfr_mul_2ui(product.get(), product.get(), 1, MPFR_RNDN);
        AddRounding(eta, productRounded, product, scratch);
        AddRounding(eta, mpfr_add(zi.get(), product.get(), cy.get(), MPFR_RNDN), zi, scratch);
        AddRounding(eta, mpfr_sub(zr.get(), zr2.get(), zi2.get(), MPFR_RNDN), zr, scratch);
        AddRounding(eta, mpfr_add(zr.get(), zr.get(), cx.get(), MPFR_RNDN), zr, scratch);
        mpfr_add(eta.get(), eta.get(), cError.get(), MPFR_RNDU);
    }
}

} // namespace

ExactSteps ExactMandelbrotSteps(const ExactPoint& c, uint64_t depth, mpfr_prec_t bits)
{
    if (depth == 0)
        return {0, true, bits};
    Attempt attempt;
    for (int doubling = 0; doubling <= kDoublings; ++doubling, bits *= 2) {
        attempt = Iterate(c, depth, bits);
        if (attempt.last != Escape::Unknown)
            return {attempt.steps, true, bits};
    }
    return {attempt.steps + 1, false, bits / 2};
}
