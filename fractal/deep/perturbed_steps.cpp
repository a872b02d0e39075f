// One deep pixel's steps, followed as a small difference from the reference orbit in doubles.
//
// The error bound e ≥ |δ_j − δ̂_j| (the computed δ̂ against the exact difference from the exact orbit,
// in the scaled unit). One step computes, with four roundings on each term,
//     δ̂' = 2 Ẑ δ̂ + δ̂ (δ̂ / 2^scale) + δ̂c,
// and 2Zδ + δ² − 2Ẑδ̂ − δ̂² = 2 (Z − Ẑ) δ + (δ − δ̂)(2 (Ẑ + δ̂) + δ − δ̂), so that, with |Z − Ẑ| ≤ ε (the
// orbit's bound) and u = 2^-53,
//     e' ≤ e (2 |Ẑ + δ̂| + e) + 2 ε (|δ̂| + e) + e_c + 5u (2 |Ẑ| |δ̂| + |δ̂|² + |δ̂c|)
// (δ̂ unscaled where it meets Ẑ) plus 2^-1000 for every underflow (the scale keeps them far below that).
// The growth 2 |Ẑ + δ̂| = 2 |z| is the Euclidean size of the pixel's own z, as tight as a bound can be;
// the small terms are taken in |re| + |im|, which bounds the Euclidean norm. A rebase adds the rounding of
// Ẑ 2^scale + δ̂ and the orbit's ε. The escape test on z = Z + δ compares |ŵ|² with 4, ŵ = Ẑ + δ̂/2^scale
// in doubles, with E ≥ |z − ŵ| and |z|² − |ŵ|² ≤ 2 |ŵ| E + E², and the sum's two roundings 3u |ŵ|².
// Every bound is computed with UpperBound, rounding up.
#include "fractal/deep/perturbed_steps.h"

#include "fractal/rules/upper_bound.h"

#include <cmath>

namespace {

constexpr double kUnitRoundoff = 0x1p-53;

UpperBound Norm(double re, double im)
{
    return UpperBound(std::fabs(re)) + UpperBound(std::fabs(im));
}

enum class Escape { No, Yes, Unknown };

// Whether |z|² ≥ 4 for every z within `error` of (wr, wi), whose wr² + wi² rounded is `squared`.
Escape EscapeOf(double wr, double wi, double squared, UpperBound error)
{
    const UpperBound margin = UpperBound(squared) * UpperBound(3.0 * kUnitRoundoff) +
                              UpperBound(2.0) * Norm(wr, wi) * error + error * error;
    if ((UpperBound(4.0) + margin).Value() <= squared)
        return Escape::Yes;
    if ((UpperBound(squared) + margin).Value() < 4.0)
        return Escape::No;
    return Escape::Unknown;
}

} // namespace

PerturbedSteps FollowPerturbed(const ReferenceOrbit& orbit, int scale, ScaledDifference dc, uint64_t depth)
{
    PerturbedSteps result;
    if (depth == 0) {
        result.decided = true;
        return result;
    }
    const double toUnscaled = std::ldexp(1.0, -scale), toScaled = std::ldexp(1.0, scale);
    const UpperBound unscaling(toUnscaled), scaling(toScaled), two(2.0);
    const UpperBound dcError(dc.error), dcNorm = Norm(dc.re, dc.im);
    const UpperBound evaluation(5.0 * kUnitRoundoff), unitRoundoff(kUnitRoundoff), squareRounding(1.0 + 4.0 * kUnitRoundoff);
    const UpperBound underflow(0x1p-1000);
    const uint32_t last = orbit.Last();
    double dr = 0.0, di = 0.0;
    UpperBound e(0.0);
    uint32_t j = 0;
    for (uint64_t s = 0;; ++s) {
        if (s + 1 >= depth) {
            result.steps = depth;
            result.decided = true;
            return result;
        }
        double zr = orbit.zr[j], zi = orbit.zi[j];
        double hr = dr * toUnscaled, hi = di * toUnscaled;
        double wr = zr + hr, wi = zi + hi;
        double squared = wr * wr + wi * wi;
        // |z_s − ŵ|: the orbit's, the difference's, and the sum's rounding (the unscaling's underflow is
        // within UpperBound's own margin).
        UpperBound sumError = Norm(wr, wi) * unitRoundoff;
        const UpperBound zError = UpperBound(orbit.error[j]) + e * unscaling + sumError;
        switch (EscapeOf(wr, wi, squared, zError)) {
        case Escape::Yes:
            result.steps = s + 1;
            result.decided = true;
            return result;
        case Escape::Unknown:
            return result;
        case Escape::No:
            break;
        }
        if (j == last || squared < hr * hr + hi * hi) {
            dr = zr * toScaled + dr;
            di = zi * toScaled + di;
            e = e + UpperBound(orbit.error[j]) * scaling + Norm(dr, di) * unitRoundoff;
            j = 0;
            ++result.rebases;
            zr = orbit.zr[0];
            zi = orbit.zi[0];
            hr = dr * toUnscaled;
            hi = di * toUnscaled;
            wr = zr + hr;
            wi = zi + hi;
            squared = wr * wr + wi * wi;
            sumError = Norm(wr, wi) * unitRoundoff;
        }
        // |Ẑ + δ|: the exact z's size, which the error grows by (with |ẑ − Ẑ − δ̂| ≤ sumError).
        const UpperBound zSize = Sqrt(UpperBound(squared) * squareRounding) + sumError;
        const UpperBound zBound(orbit.error[j]);
        const UpperBound d = Norm(dr, di), h = Norm(hr, hi);
        const double tr = zr * dr - zi * di, ti = zr * di + zi * dr;
        const double qr = dr * hr - di * hi, qi = 2.0 * (dr * hi);
        const double nr = (2.0 * tr + qr) + dc.re, ni = (2.0 * ti + qi) + dc.im;
        e = e * (two * zSize + e * unscaling) + two * zBound * (d + e) + dcError +
            evaluation * (two * Norm(zr, zi) * d + d * h + dcNorm) + underflow;
        dr = nr;
        di = ni;
        ++j;
        ++result.followed;
    }
}
