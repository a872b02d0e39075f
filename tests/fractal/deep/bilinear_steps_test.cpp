// The bulk steps of deep pictures against the exact perturbation iterated in many bits: at every level,
// for differences up to the radius, the exact δ lands within the bound of the step's Aδ + Bδc, and no
// |z| passed over reaches 2.
#include "fractal/deep/big_real.h"
#include "fractal/deep/bilinear_steps.h"
#include "fractal/rules/upper_bound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The reference's orbit, taken as exact; the differences are iterated with fewer bits, far more than
// any bound's doubles.
constexpr mpfr_prec_t kReferenceBits = 1200;
constexpr mpfr_prec_t kDeltaBits = 320;

struct BigComplex {
    explicit BigComplex(mpfr_prec_t bits) : re(bits), im(bits) {}
    BigReal re, im;
};

struct Orbit {
    std::vector<BigComplex> z;
    std::vector<double> zr, zi; // the nearest doubles
    std::vector<double> error;  // ≥ |z - (zr, zi)|
};

// Moves every Z_k but Z_0 by `shift` in some direction: the doubles are then that much further from
// the orbit taken as exact, as a reference computed in too few bits would be.
void Shift(Orbit& orbit, double shift, std::mt19937_64& random)
{
    std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI);
    for (size_t k = 1; k < orbit.z.size(); ++k) {
        const double a = angle(random);
        mpfr_add_d(orbit.z[k].re.get(), orbit.z[k].re.get(), shift * std::cos(a) * (1.0 - 0x1p-40), MPFR_RNDN);
        mpfr_add_d(orbit.z[k].im.get(), orbit.z[k].im.get(), shift * std::sin(a) * (1.0 - 0x1p-40), MPFR_RNDN);
    }
}

void MeasureErrors(Orbit& orbit)
{
    orbit.error.clear();
    BigReal re(kReferenceBits), im(kReferenceBits);
    for (size_t k = 0; k < orbit.z.size(); ++k) {
        mpfr_sub_d(re.get(), orbit.z[k].re.get(), orbit.zr[k], MPFR_RNDN);
        mpfr_sub_d(im.get(), orbit.z[k].im.get(), orbit.zi[k], MPFR_RNDN);
        mpfr_hypot(re.get(), re.get(), im.get(), MPFR_RNDU);
        orbit.error.push_back(mpfr_get_d(re.get(), MPFR_RNDU));
    }
}

// Z_0 = 0 .. Z_M, M = steps, or the first Z with |Z|² ≥ 4.
Orbit ReferenceOrbit(const char* cx, const char* cy, size_t steps)
{
    const BigReal cr = *BigReal::FromDecimal(cx, kReferenceBits), ci = *BigReal::FromDecimal(cy, kReferenceBits);
    Orbit orbit;
    orbit.z.emplace_back(kReferenceBits);
    BigReal square(kReferenceBits), sizeSquared(kReferenceBits);
    for (size_t k = 0;; ++k) {
        const BigComplex& z = orbit.z.back();
        orbit.zr.push_back(z.re.ToDouble());
        orbit.zi.push_back(z.im.ToDouble());
        mpfr_sqr(sizeSquared.get(), z.re.get(), MPFR_RNDN);
        mpfr_sqr(square.get(), z.im.get(), MPFR_RNDN);
        mpfr_add(sizeSquared.get(), sizeSquared.get(), square.get(), MPFR_RNDN);
        if (k == steps || mpfr_cmp_ui(sizeSquared.get(), 4) >= 0) {
            MeasureErrors(orbit);
            return orbit;
        }
        BigComplex next(kReferenceBits);
        mpfr_sqr(next.re.get(), z.re.get(), MPFR_RNDN);
        mpfr_sub(next.re.get(), next.re.get(), square.get(), MPFR_RNDN);
        mpfr_add(next.re.get(), next.re.get(), cr.get(), MPFR_RNDN);
        mpfr_mul(next.im.get(), z.re.get(), z.im.get(), MPFR_RNDN);
        mpfr_mul_2ui(next.im.get(), next.im.get(), 1, MPFR_RNDN);
        mpfr_add(next.im.get(), next.im.get(), ci.get(), MPFR_RNDN);
        orbit.z.push_back(std::move(next));
    }
}

// δ := 2 Z δ + δ² + δc, in many bits.
void PerturbationStep(const BigComplex& z, BigComplex& delta, const BigComplex& deltaC)
{
    BigReal re(kDeltaBits), im(kDeltaBits), t(kDeltaBits);
    mpfr_mul(re.get(), z.re.get(), delta.re.get(), MPFR_RNDN);
    mpfr_mul(t.get(), z.im.get(), delta.im.get(), MPFR_RNDN);
    mpfr_sub(re.get(), re.get(), t.get(), MPFR_RNDN);
    mpfr_mul_2ui(re.get(), re.get(), 1, MPFR_RNDN);
    mpfr_sqr(t.get(), delta.re.get(), MPFR_RNDN);
    mpfr_add(re.get(), re.get(), t.get(), MPFR_RNDN);
    mpfr_sqr(t.get(), delta.im.get(), MPFR_RNDN);
    mpfr_sub(re.get(), re.get(), t.get(), MPFR_RNDN);
    mpfr_add(re.get(), re.get(), deltaC.re.get(), MPFR_RNDN);

    mpfr_mul(im.get(), z.re.get(), delta.im.get(), MPFR_RNDN);
    mpfr_mul(t.get(), z.im.get(), delta.re.get(), MPFR_RNDN);
    mpfr_add(im.get(), im.get(), t.get(), MPFR_RNDN);
    mpfr_mul_2ui(im.get(), im.get(), 1, MPFR_RNDN);
    mpfr_mul(t.get(), delta.re.get(), delta.im.get(), MPFR_RNDN);
    mpfr_mul_2ui(t.get(), t.get(), 1, MPFR_RNDN);
    mpfr_add(im.get(), im.get(), t.get(), MPFR_RNDN);
    mpfr_add(im.get(), im.get(), deltaC.im.get(), MPFR_RNDN);
    delta.re = std::move(re);
    delta.im = std::move(im);
}

// |z + δ| < 2.
bool InsideEscapeCircle(const BigComplex& z, const BigComplex& delta)
{
    BigReal re(kDeltaBits), im(kDeltaBits);
    mpfr_add(re.get(), z.re.get(), delta.re.get(), MPFR_RNDN);
    mpfr_add(im.get(), z.im.get(), delta.im.get(), MPFR_RNDN);
    mpfr_sqr(re.get(), re.get(), MPFR_RNDN);
    mpfr_sqr(im.get(), im.get(), MPFR_RNDN);
    mpfr_add(re.get(), re.get(), im.get(), MPFR_RNDN);
    return mpfr_cmp_ui(re.get(), 4) < 0;
}

// (re + x, im + y) 2^unitExponent, exactly.
BigComplex Unscaled(double re, double im, double x, double y, int unitExponent)
{
    BigComplex value(kDeltaBits);
    mpfr_set_d(value.re.get(), re, MPFR_RNDN);
    mpfr_add_d(value.re.get(), value.re.get(), x, MPFR_RNDN);
    mpfr_mul_2si(value.re.get(), value.re.get(), unitExponent, MPFR_RNDN);
    mpfr_set_d(value.im.get(), im, MPFR_RNDN);
    mpfr_add_d(value.im.get(), value.im.get(), y, MPFR_RNDN);
    mpfr_mul_2si(value.im.get(), value.im.get(), unitExponent, MPFR_RNDN);
    return value;
}

// |exact 2^-unitExponent - (re, im)|, rounded up.
double DistanceUp(const BigComplex& exact, double re, double im, int unitExponent)
{
    BigReal x(kDeltaBits), y(kDeltaBits);
    mpfr_mul_2si(x.get(), exact.re.get(), -unitExponent, MPFR_RNDN);
    mpfr_sub_d(x.get(), x.get(), re, MPFR_RNDN);
    mpfr_mul_2si(y.get(), exact.im.get(), -unitExponent, MPFR_RNDN);
    mpfr_sub_d(y.get(), y.get(), im, MPFR_RNDN);
    mpfr_hypot(x.get(), x.get(), y.get(), MPFR_RNDU);
    return mpfr_get_d(x.get(), MPFR_RNDU);
}

// |re + im i| rounded up; hypot is within an ulp, and the parts may be far above 2^512.
double MagnitudeUp(double re, double im)
{
    return std::hypot(re, im) * (1.0 + 0x1p-50);
}

struct Spot {
    const char* what;
    const char* cx;
    const char* cy;
    size_t steps;
    double deltaCMax;      // unscaled
    double referenceShift; // of the orbit taken as exact from its doubles' (Shift)
};

const Spot kSpots[] = {
    {"near the Feigenbaum point", "-1.40115518909205060052382", "0", 3000, 1e-30, 0.0},
    {"c = i, a Misiurewicz point", "0", "1", 2000, 1e-60, 0.0},
    {"c = i, its orbit's doubles 2^-44 off", "0", "1", 2000, 1e-60, 0x1p-44},
    {"the period-3 minibrot's nucleus",
     "-1.7548776662466927600495088963585286918946066177727931439892839706460806551280811", "0", 3000, 1e-200, 0.0},
    {"a seahorse valley spot", "-0.743643887037158704752191506114774", "0.131825904205311970493132056385139", 3000,
     1e-300, 0.0},
};

// How a trial's δ fills the step's radius, the share of it that is the error carried in, and how much
// of deltaCMax its δc takes.
struct Trial {
    double radiusShare;
    double errorShare;
    double deltaCShare;
};

const Trial kTrials[] = {
    {1.0, 0.0, 1.0}, {1.0, 0x1p-12, 1.0}, {1.0, 0.0, 0.0}, {0x1p-10, 0x1p-30, 0.5}, {0.5, 0.25, 1.0},
};

struct Checked {
    int steps = 0;
    double worstShareOfBound = 0.0; // the exact error's share of its bound, with no error carried in
};

// Every trial of one step: the exact δ after it lies within the bound, and every |z| passed over is below 2.
void CheckStep(const Orbit& orbit, const BilinearSteps& steps, const BilinearStep& step, uint32_t j,
               double deltaCMax, int unitExponent, std::mt19937_64& random, Checked& checked)
{
    std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI);
    for (const Trial& trial : kTrials) {
        SCOPED_TRACE("j " + std::to_string(j) + ", length " + std::to_string(step.length) + ", radius share " +
                     std::to_string(trial.radiusShare) + ", error share " + std::to_string(trial.errorShare));
        const double within = step.radius * trial.radiusShare * (1.0 - 0x1p-30);
        const double error = within * trial.errorShare;
        const double size = (within - error) * (1.0 - 0x1p-30);
        const double a = angle(random), b = angle(random), t = angle(random), u = angle(random);
        const double dr = size * std::cos(a), di = size * std::sin(a);
        const double cSize = deltaCMax * trial.deltaCShare * (1.0 - 0x1p-20);
        const double dcr = cSize * std::cos(b), dci = cSize * std::sin(b);
        // With an error carried in, the exact δ is off the double by up to that, the exact δc by 2^-53 of it.
        const double cError = trial.errorShare > 0.0 ? cSize * 0x1p-53 : 0.0;
        const double shrink = 1.0 - 0x1p-40;
        const double deltaAbs = MagnitudeUp(dr, di), deltaCAbs = MagnitudeUp(dcr, dci);
        ASSERT_LT((UpperBound(deltaAbs) + UpperBound(error)).Value(), step.radius);

        BigComplex delta = Unscaled(dr, di, error * shrink * std::cos(t), error * shrink * std::sin(t), unitExponent);
        const BigComplex deltaC =
            Unscaled(dcr, dci, cError * shrink * std::cos(u), cError * shrink * std::sin(u), unitExponent);
        for (uint32_t k = j; k < j + step.length; ++k) {
            ASSERT_TRUE(InsideEscapeCircle(orbit.z[k], delta)) << "z_" << k;
            PerturbationStep(orbit.z[k], delta, deltaC);
        }
        double ar = dr, ai = di;
        BilinearSteps::Apply(step, ar, ai, dcr, dci);
        const double bound = steps.BoundAfter(step, deltaAbs, deltaCAbs, cError, error);
        const double distance = DistanceUp(delta, ar, ai, unitExponent);
        ASSERT_LE(distance, bound);
        // A bound that holds by being useless would pass the above: the step's own error stays a small share
        // of its terms (and of the 2^-1000 that rounding up adds for underflow).
        const double own = steps.BoundAfter(step, deltaAbs, deltaCAbs, 0.0, 0.0);
        const double terms = MagnitudeUp(step.ar, step.ai) * (deltaAbs + error) +
                             MagnitudeUp(step.br, step.bi) * deltaCAbs + 0x1p-975 * deltaAbs;
        EXPECT_LE(own, terms * 0x1p-16);
        if (trial.errorShare == 0.0)
            checked.worstShareOfBound = std::max(checked.worstShareOfBound, distance / bound);
        ++checked.steps;
    }
}

// Steps spread over each level of one spot's table, each tried with every trial.
void CheckSpot(const Spot& spot, double linearShare, std::mt19937_64& random)
{
    Orbit orbit = ReferenceOrbit(spot.cx, spot.cy, spot.steps);
    Shift(orbit, spot.referenceShift, random);
    MeasureErrors(orbit);
    const int unitExponent = std::ilogb(spot.deltaCMax);
    const double deltaCMax = std::ldexp(spot.deltaCMax, -unitExponent);
    const BilinearSteps steps(orbit.zr, orbit.zi, orbit.error, deltaCMax, unitExponent, linearShare);
    ASSERT_GE(steps.LevelCount(), 6u);
    Checked checked;
    for (unsigned level = 1; level <= steps.LevelCount(); ++level) {
        const std::span<const BilinearStep> table = steps.Level(level);
        // A few steps spread over the orbit, and the one from its start.
        for (size_t n = 0; n < 6; ++n) {
            const size_t index = n * (table.size() - 1) / 5;
            if (table[index].radius > 0.0)
                CheckStep(orbit, steps, table[index], uint32_t(1 + (index << level)), deltaCMax, unitExponent, random,
                          checked);
        }
    }
    EXPECT_GE(checked.steps, 6 * 5 * 4);
    std::printf("%s, radii 2^%g of |2Z|: %d steps checked, the error at most %.3e of its bound\n", spot.what,
                std::log2(linearShare), checked.steps, checked.worstShareOfBound);
}

// The pictures' share, where the neglected terms are about a rounding, and a larger one, where they
// are most of the error and the bound must hold them tightly.
TEST(BilinearSteps, TheExactPerturbationLandsWithinTheBoundAtEveryLevel)
{
    std::mt19937_64 random(2026);
    for (const double linearShare : {BilinearSteps::kLinearShare, 0x1p-24})
        for (const Spot& spot : kSpots) {
            SCOPED_TRACE(std::string(spot.what) + ", radii 2^" + std::to_string(int(std::log2(linearShare))) +
                         " of |2Z|");
            CheckSpot(spot, linearShare, random);
        }
}

// The longest of the steps from j whose radius exceeds the magnitude, found among all levels.
const BilinearStep* LongestOfAll(const BilinearSteps& steps, uint32_t j, double magnitude)
{
    const BilinearStep* longest = nullptr;
    for (unsigned level = 1; level <= steps.LevelCount(); ++level) {
        const std::span<const BilinearStep> table = steps.Level(level);
        const uint32_t offset = j - 1;
        if (j >= 1 && offset % (uint32_t(1) << level) == 0 && (offset >> level) < table.size() &&
            magnitude < table[offset >> level].radius)
            longest = &table[offset >> level];
    }
    return longest;
}

TEST(BilinearSteps, LongestTakesTheLongestStepThatHolds)
{
    for (const Spot& spot : kSpots) {
        SCOPED_TRACE(spot.what);
        const Orbit orbit = ReferenceOrbit(spot.cx, spot.cy, spot.steps);
        const int unitExponent = std::ilogb(spot.deltaCMax);
        const BilinearSteps steps(orbit.zr, orbit.zi, orbit.error, std::ldexp(spot.deltaCMax, -unitExponent),
                                  unitExponent);
        // From the start, where |δ_1| = |δc|, whole stretches of the orbit go in one step.
        const BilinearStep* first = steps.Longest(1, 2.0);
        ASSERT_NE(first, nullptr);
        EXPECT_GE(first->length, 64u);
        for (uint32_t j : {0u, 1u, 2u, 3u, 5u, 9u, 17u, 65u, 129u, 513u, 1025u, 1536u, 2049u}) {
            std::vector<double> magnitudes = {0.0, 1.0};
            for (unsigned level = 1; level <= steps.LevelCount(); ++level)
                if (j >= 1 && (j - 1) % (uint32_t(1) << level) == 0 && ((j - 1) >> level) < steps.Level(level).size())
                    for (double share : {1.0 - 0x1p-20, 1.0, 1.0 + 0x1p-20})
                        magnitudes.push_back(steps.Level(level)[(j - 1) >> level].radius * share);
            for (double magnitude : magnitudes)
                EXPECT_EQ(steps.Longest(j, magnitude), LongestOfAll(steps, j, magnitude))
                    << "j " << j << ", |δ| + e " << magnitude;
        }
    }
}

} // namespace
