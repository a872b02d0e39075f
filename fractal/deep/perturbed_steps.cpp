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
// The bounds of each step are sums and products of non-negative doubles, computed in doubles: with n
// roundings such a value is at least (1 − u)^n of the exact one, less n 2^-1075 where it underflows, so
// that the computed value times 1 + 2^-45, plus 2^-1000, bounds the exact one for every n below
// thousands (a step takes a few tens). Rare steps (a rebase) use UpperBound.
#include "fractal/deep/perturbed_steps.h"

#include "fractal/rules/upper_bound.h"

#include <cmath>

namespace {

constexpr double kUnitRoundoff = 0x1p-53;
constexpr double kSlack = 1.0 + 0x1p-45;
constexpr double kUnderflow = 0x1p-1000;
constexpr double kBulkPrecision = 0x1p-40;
constexpr uint64_t kBulkPause = 16;

UpperBound Norm(double re, double im)
{
    return UpperBound(std::fabs(re)) + UpperBound(std::fabs(im));
}

enum class Escape { No, Yes, Unknown };

// The escape test told from the orbit's |Z|² − 4 (`gap`, within gapError) as
// |z|² − 4 = gap + 2 Re(conj(Z) δ) + |δ|², for δ = (hr, hi) unscaled within `error`, and Z = (zr, zi)
// within epsilon: exact to δ's own precision where the doubles of Z + δ lose it (z near the circle).
Escape EscapeNearCircle(double gap, double gapError, double zr, double zi, double epsilon, double hr, double hi,
                        double error)
{
    const double u = kUnitRoundoff;
    const double excess = (gap + 2.0 * (zr * hr + zi * hi)) + (hr * hr + hi * hi);
    const double h = std::fabs(hr) + std::fabs(hi), z = std::fabs(zr) + std::fabs(zi);
    const double margin = (gapError + 2.0 * epsilon * (h + error) + 2.0 * z * error + error * (2.0 * h + error) +
                           5.0 * u * (std::fabs(gap) + 2.0 * z * h + h * h)) * kSlack + 0x1p-1068;
    if (excess - margin > 0.0)
        return Escape::Yes;
    if (excess + margin < 0.0)
        return Escape::No;
    return Escape::Unknown;
}

} // namespace

PerturbedSteps FollowPerturbed(const ReferenceOrbit& orbit, int scale, ScaledDifference dc, uint64_t depth,
                               const BilinearSteps* bulk)
{
    PerturbedSteps result;
    if (depth == 0) {
        result.decided = true;
        return result;
    }
    const double toUnscaled = std::ldexp(1.0, -scale), toScaled = std::ldexp(1.0, scale);
    const double u = kUnitRoundoff;
    // The per-step terms of δ̂c: its error and its evaluation's rounding.
    const double dcTerms = (UpperBound(dc.error) + UpperBound(5.0 * u) * Norm(dc.re, dc.im)).Value();
    const uint32_t last = orbit.Last();
    const double dcSize = Norm(dc.re, dc.im).Value();
    const double* const zrs = orbit.zr.data();
    const double* const zis = orbit.zi.data();
    const double* const errors = orbit.error.data();
    double dr = 0.0, di = 0.0;
    double e = 0.0;
    uint32_t j = 0;
    uint64_t nextBulkTry = 0;
    for (uint64_t s = 0;; ++s) {
        if (s + 1 >= depth) {
            result.steps = depth;
            result.decided = true;
            return result;
        }
        double zr = zrs[j], zi = zis[j], epsilon = errors[j];
        double hr = dr * toUnscaled, hi = di * toUnscaled;
        double wr = zr + hr, wi = zi + hi;
        double squared = wr * wr + wi * wi;
        double wNorm = std::fabs(wr) + std::fabs(wi); // ≥ |ŵ|
        // |z_s − ŵ|: the orbit's, the difference's, and the sum's rounding.
        double sumError = u * wNorm;
        const double zError = (epsilon + e * toUnscaled + sumError) * kSlack + kUnderflow;
        // The test: |z|² within margin of ŵ's squared, |z|² − |ŵ|² ≤ 2 |ŵ| E + E², and the sum's roundings.
        // Where squared < 3.9 and E < 2^-10, the margin is below 0.1 and z has not escaped.
        if (!(squared < 3.9 && zError < 0x1p-10)) {
            const double margin = (3.0 * u * squared + 2.0 * wNorm * zError + zError * zError) * kSlack + kUnderflow;
            Escape escape = squared - margin > 4.0   ? Escape::Yes
                            : squared + margin < 4.0 ? Escape::No
                                                     : Escape::Unknown;
            if (escape == Escape::Unknown)
                escape = EscapeNearCircle(orbit.gap[j], orbit.gapError[j], zr, zi, epsilon, hr, hi,
                                          (e * toUnscaled) * (1.0 + 4.0 * u) + 0x1p-1074);
            if (escape == Escape::Unknown)
                return result;
            if (escape == Escape::Yes) {
                result.steps = s + 1;
                result.decided = true;
                return result;
            }
        }
        if (j == last || squared < hr * hr + hi * hi) {
            dr = zr * toScaled + dr;
            di = zi * toScaled + di;
            e = (UpperBound(e) + UpperBound(epsilon) * UpperBound(toScaled) + Norm(dr, di) * UpperBound(u)).Value();
            j = 0;
            ++result.rebases;
            zr = zrs[0];
            zi = zis[0];
            epsilon = errors[0];
            hr = dr * toUnscaled;
            hi = di * toUnscaled;
            wr = zr + hr;
            wi = zi + hi;
            squared = wr * wr + wi * wi;
            wNorm = std::fabs(wr) + std::fabs(wi);
            sumError = u * wNorm;
        }
        const double d = std::fabs(dr) + std::fabs(di);
        if (bulk && j >= 1 && s >= nextBulkTry) {
            // A bulk step passes over escape tests that all go on (z_s's was taken above).
            if (const BilinearStep* step = bulk->Longest(j, (UpperBound(d) + UpperBound(e)).Value())) {
                if (s + step->length >= depth - 1) {
                    result.steps = depth;
                    result.decided = true;
                    return result;
                }
                const double bound = bulk->BoundAfter(*step, d, dcSize, dc.error, e);
                double br = dr, bi = di;
                BilinearSteps::Apply(*step, br, bi, dc.re, dc.im);
                // Taken only where the bound stays near the doubles' own precision: a looser one would
                // leave more escape tests open, each a pixel iterated in many bits.
                if (bound <= (std::fabs(br) + std::fabs(bi)) * kBulkPrecision) {
                    e = bound;
                    dr = br;
                    di = bi;
                    j += step->length;
                    s += step->length - 1;
                    result.bulk += step->length;
                    continue;
                }
                // Its bound would not have held: the next ones near are not tried either.
                nextBulkTry = s + kBulkPause;
            }
        }
        // |Ẑ + δ|: the exact z's size, which the error grows by (with |ŵ − Ẑ − δ̂| ≤ sumError).
        const double zSize = std::sqrt(squared * (1.0 + 4.0 * u)) + sumError;
        const double h = std::fabs(hr) + std::fabs(hi);
        const double tr = zr * dr - zi * di, ti = zr * di + zi * dr;
        const double qr = dr * hr - di * hi, qi = 2.0 * (dr * hi);
        const double nr = (2.0 * tr + qr) + dc.re, ni = (2.0 * ti + qi) + dc.im;
        const double referenceNorm = std::fabs(zr) + std::fabs(zi);
        e = (e * (2.0 * zSize + e * toUnscaled) + 2.0 * epsilon * (d + e) +
             5.0 * u * (2.0 * referenceNorm * d + d * h) + dcTerms) * kSlack + kUnderflow;
        dr = nr;
        di = ni;
        ++j;
        ++result.followed;
    }
}
