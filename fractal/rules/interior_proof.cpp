// A proof, for one Mandelbrot point, that its orbit as the view's rule computes it in doubles never escapes.
//
// Why it is exact. Let F be the rule's step as computed in doubles (rule_steps.h: five roundings) and f
// the same step z -> z^2 + c in exact arithmetic. Where |z| <= R, each rounding is at most u = 2^-53
// times its result, and summed they give |F(z) - f(z)| <= E(R) = 4u (2 R^2 + |cx| + |cy|), plus a
// trace for underflow. Take a disc B_0 about a double m_0 with radius rho_0, centres m_k = F(m_{k-1})
// and radii
//     rho_k = rho_{k-1} (2 |m_{k-1}| + rho_{k-1}) + E(|m_{k-1}| + rho_{k-1}) + E(|m_{k-1}|).
// Since f(z) - f(m) = (z - m)(z + m), F maps every double of B_{k-1} into B_k. If B_p lies inside B_0,
// an orbit that is in B_0 is in B_0 again p steps later, and so in B_0, ..., B_{p-1} for ever; if all
// of these lie within |z| <= 1.9, every zr^2 + zi^2 that it tests is below 1.9^2 (1 + u)^2 < 4, and it
// never escapes. Every bound here is computed by UpperBound, which rounds each result up past its own
// rounding error, so that rounding only makes the proof more careful.
//
// The disc is taken about a point of the attracting cycle of period 1 or 2 (the cardioid's fixed point,
// the largest bulb's 2-cycle), its radius about (1 - |multiplier|) / 8: the proof holds once the orbit
// comes that near the cycle, which near the cardioid's edge takes about 1 / (1 - |multiplier|) steps.
#include "fractal/rules/interior_proof.h"

#include "fractal/kernels/rule_steps.h"
#include "fractal/rules/upper_bound.h"

#include <cmath>

namespace {

constexpr double kUnitRoundoff = 0x1p-53;
// Every disc lies within this distance of 0, well inside the escape circle |z| = 2.
constexpr double kSafeReach = 1.9;

UpperBound Magnitude(double re, double im)
{
    return UpperBound::Distance(re, 0.0, im, 0.0);
}

// Bounds |F(z) - f(z)| where |z| <= reach: the rounding of one step.
UpperBound StepRoundingError(UpperBound reach, UpperBound constantSize)
{
    const UpperBound twoSquares = UpperBound(2.0) * reach * reach;
    return UpperBound(4.0 * kUnitRoundoff) * (twoSquares + constantSize);
}

} // namespace

bool DiscMapsIntoItself(double zr, double zi, double radius, double cx, double cy, int period)
{
    if (!(radius >= 0.0))
        return false;
    const UpperBound constantSize = UpperBound(std::fabs(cx)) + UpperBound(std::fabs(cy));
    double centreZr = zr, centreZi = zi;
    UpperBound spread(radius);
    for (int k = 0; k < period; ++k) {
        const UpperBound centre = Magnitude(centreZr, centreZi);
        const UpperBound reach = centre + spread;
        if (!(reach.Value() <= kSafeReach))
            return false;
        spread = spread * (centre + centre + spread) + StepRoundingError(reach, constantSize) +
                 StepRoundingError(centre, constantSize);
        double zr2, zi2;
        RuleStep<View::Mandelbrot>(centreZr, centreZi, zr2, zi2, cx, cy);
    }
    const UpperBound drift = UpperBound::Distance(centreZr, zr, centreZi, zi);
    return (drift + spread).Value() <= radius;
}

namespace {

// A complex number in doubles, with only what the guess of the cycle needs (std::complex would
// take its magnitudes through hypot and its products through checks for infinities).
struct Complex {
    double re, im;
};

double SquaredMagnitude(Complex a)
{
    return a.re * a.re + a.im * a.im;
}

// The square root with a real part of at least 0.
Complex SquareRoot(Complex a)
{
    const double size = std::sqrt(SquaredMagnitude(a));
    const double im = std::sqrt((size - a.re) / 2.0);
    return {std::sqrt((size + a.re) / 2.0), std::signbit(a.im) ? -im : im};
}

// A guess, which the proof checks, at the point of c's attracting cycle nearest to z, and the
// cycle's |multiplier| (how much p steps shrink a small disc about it). The fixed point solves
// w^2 - w + c = 0: it is (1 - sqrt(1 - 4c)) / 2, the root with |2w| < 1. The 2-cycle's points solve
// w^2 + w + c + 1 = 0, their product is c + 1, and the multiplier 4 (c + 1).
struct CycleGuess {
    Complex point;
    double multiplier;
};

CycleGuess GuessCycle(Complex z, Complex c, int period)
{
    if (period == 1) {
        const Complex root = SquareRoot({1.0 - 4.0 * c.re, -4.0 * c.im});
        const Complex point{(1.0 - root.re) / 2.0, -root.im / 2.0};
        return {point, 2.0 * std::sqrt(SquaredMagnitude(point))};
    }
    const Complex root = SquareRoot({-3.0 - 4.0 * c.re, -4.0 * c.im});
    const Complex first{(-1.0 + root.re) / 2.0, root.im / 2.0}, second{(-1.0 - root.re) / 2.0, -root.im / 2.0};
    const bool nearerFirst = SquaredMagnitude({z.re - first.re, z.im - first.im}) <=
                             SquaredMagnitude({z.re - second.re, z.im - second.im});
    return {nearerFirst ? first : second, 4.0 * std::sqrt(SquaredMagnitude({c.re + 1.0, c.im}))};
}

} // namespace

bool ProvenNeverEscapes(double zr, double zi, double cx, double cy)
{
    const int period = AttractingPeriod(cx, cy);
    if (period == 0)
        return false;
    const CycleGuess cycle = GuessCycle({zr, zi}, {cx, cy}, period);
    const double slack = 1.0 - cycle.multiplier;
    const double squaredDistance = SquaredMagnitude({zr - cycle.point.re, zi - cycle.point.im});
    // A disc of radius r about the cycle point grows to about r (multiplier + r) in one step, and to
    // about r (multiplier + 2 r) in two about the 2-cycle: it holds while r stays below about slack,
    // or slack / 2, best at slack / 8 where z is nearer. The proof is tried only where z lies within
    // such a disc: this guess only spares the proof where it would fail.
    const double admitted = period == 1 ? 0.8 : 0.5;
    if (!(slack > 0.0 && squaredDistance < (admitted * slack) * (admitted * slack)))
        return false;
    const double radius = squaredDistance * 64.0 <= slack * slack
                              ? slack / 8.0
                              : std::sqrt(squaredDistance) * (1.0 + 0x1p-20);
    return UpperBound::Distance(zr, cycle.point.re, zi, cycle.point.im).Value() <= radius &&
           DiscMapsIntoItself(cycle.point.re, cycle.point.im, radius, cx, cy, period);
}
