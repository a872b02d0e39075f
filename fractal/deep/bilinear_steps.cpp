// Many steps of a deep pixel at once, by the bilinear approximation, with a rigorous error bound.
//
// Why the bound holds. Write Z_k for the reference's exact orbit, δ_k = z_k - Z_k for the pixel's exact
// difference: δ_{k+1} = 2 Z_k δ_k + δ_k² + δc, nothing neglected. A step S from j of length l claims,
// for every |δ_j| ≤ d ≤ r_S and |δc| ≤ c ≤ deltaCMax (unit: the picture's 2^unitExponent):
//   (1) δ_{j+l} = A_S δ_j + B_S δc + R_S with the exact A_S = Π 2Z_k, B_S = Σ_k Π_{i>k} 2Z_i and
//       |R_S| ≤ ρ_S(d, c) = (P d² + Q d c) / r_S + S c² / deltaCMax;
//   (2) every δ_k passed over (j ≤ k < j + l) lies within its own one-step radius, hence |z_k| < 2.
// One step from k: A = 2Z_k, B = 1, R = δ_k² exactly; its radius r_k (unscaled) is a small share of
// |2Z_k| and below 2 - |Z_k|, so R ≤ unit d² ≤ r_k d² / r_S: P = r_k, Q = S = 0.
// Two steps x then y joined (D_{k+1} = 2Z_k D_k + δ_k² summed over both): δ_mid = A_x δ_j + B_x δc + R_x,
// so |δ_mid| ≤ a' d + b c with a' = |A_x| + P_x r / r_x + Q_x deltaCMax / r_x, b = |B_x| + S_x; the
// radius r = min(r_x, (r_y - b deltaCMax) / a') keeps it within r_y, where (1) and (2) of y hold; and
// R = A_y R_x + R_y(δ_mid), whose bound |A_y| ρ_x + ρ_y(a' d + b c, c) expands into P, Q, S again.
// The doubles: A and B are products and sums of the stored Z̃_k, |Z_k - Z̃_k| ≤ ζ_k given; a
// complex product rounds by at most 2√2 u |x||y| (u = 2^-53, no fused operations), a sum by u of its
// terms, so each join adds |A_y| errA_x + errA_y |A_x| + 4u |A_y||A_x| to errA, likewise for errB:
// errors grow with the number of joins, about 5u l. Applying the step rounds by at most
// 6u (|A| d + |B| c). With the error e carried in (|δ_j| ≤ d + e) and δc's own error η:
//   e' = (|A| + errA) e + errA d + (|B| + errB) η + errB c + ρ_S(d + e, c + η) + 6u (|A| d + |B| c).
// Every bound is computed rounding up (UpperBound), every radius rounding down, and all of them are pure
// numbers or in the picture's unit, far from underflow: a product that underflows or overflows only
// makes a bound larger or a radius 0; a step with a radius of 0 is never taken.
#include "fractal/deep/bilinear_steps.h"

#include "fractal/rules/upper_bound.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double kUnitRoundoff = 0x1p-53;

// A non-negative number below the rounded result of one operation, past its rounding error; 0 for NaN.
double Lower(double rounded)
{
    if (rounded > DBL_MAX)
        return DBL_MAX; // what overflowed is at least that
    const double lower = (rounded - rounded * 0x1p-50) - 0x1p-1074;
    return lower > 0.0 ? lower : 0.0;
}

// a / b moved up past the division's rounding error, as a product's is.
UpperBound Over(UpperBound a, double b)
{
    return UpperBound(a.Value() / b) * UpperBound(1.0);
}

// |re + im i|, without squaring the parts: in the picture's unit they may be far above 2^512.
UpperBound Magnitude(double re, double im)
{
    const double larger = std::max(std::fabs(re), std::fabs(im)), smaller = std::min(std::fabs(re), std::fabs(im));
    if (!(larger > 0.0))
        return UpperBound(larger == 0.0 ? 0.0 : larger);
    const UpperBound ratio = Over(UpperBound(smaller), larger);
    return UpperBound(larger) * Sqrt(UpperBound(1.0) + ratio * ratio);
}

BilinearStep NeverTaken(uint32_t length)
{
    return BilinearStep{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, length};
}

bool AllFinite(const BilinearStep& s)
{
    const double all[] = {s.ar, s.ai, s.br, s.bi, s.errorA, s.errorB, s.squareD, s.crossDC, s.squareC};
    return std::all_of(std::begin(all), std::end(all), [](double v) { return std::isfinite(v); });
}

struct Table {
    std::span<const double> zr, zi, zError;
    double deltaCMax;
    int unitExponent;
    double linearShare;

    BilinearStep Single(size_t k) const
    {
        const UpperBound size = Magnitude(zr[k], zi[k]);
        const UpperBound shift(zError[k]);
        const UpperBound reach = size + shift; // of the exact |Z_k|
        const double room = reach.Value() < 2.0 ? Lower(2.0 - reach.Value()) : 0.0;
        const double unscaled = std::min(linearShare * 2.0 * size.Value(), room);
        double radius = std::min(std::ldexp(unscaled, -unitExponent), DBL_MAX);
        if (unitExponent > 0)
            radius = Lower(radius);
        if (!(radius > 0.0))
            return NeverTaken(1);
        return BilinearStep{2.0 * zr[k], 2.0 * zi[k], 1.0, 0.0, radius, (UpperBound(2.0) * shift).Value(), 0.0,
                            unscaled, 0.0, 0.0, 1};
    }

    // x, then y.
    BilinearStep Join(const BilinearStep& x, const BilinearStep& y) const
    {
        const uint32_t length = x.length + y.length;
        if (!(x.radius > 0.0 && y.radius > 0.0))
            return NeverTaken(length);
        const UpperBound cMax(deltaCMax);
        const UpperBound sizeAx = Magnitude(x.ar, x.ai), sizeBx = Magnitude(x.br, x.bi);
        const UpperBound sizeAy = Magnitude(y.ar, y.ai), sizeBy = Magnitude(y.br, y.bi);
        const UpperBound boundAx = sizeAx + UpperBound(x.errorA), boundAy = sizeAy + UpperBound(y.errorA);
        const UpperBound boundBx = sizeBx + UpperBound(x.errorB);

        // |δ_mid| ≤ a d + b c; with r ≤ r_x at first, then with the joined radius.
        const UpperBound crossShare = UpperBound(x.crossDC) * Over(cMax, x.radius);
        const UpperBound b = boundBx + UpperBound(x.squareC);
        const UpperBound aAtRx = boundAx + UpperBound(x.squareD) + crossShare;
        const double room = Lower(y.radius - (b * cMax).Value());
        const double radius = std::min(x.radius, Lower(room / aAtRx.Value()));
        if (!(radius > 0.0))
            return NeverTaken(length);
        const UpperBound shareOfX = radius == x.radius ? UpperBound(1.0) : Over(UpperBound(radius), x.radius);
        const UpperBound shareOfY = Over(UpperBound(radius), y.radius);
        const UpperBound cShareOfY = Over(cMax, y.radius);
        const UpperBound a = boundAx + UpperBound(x.squareD) * shareOfX + crossShare;

        BilinearStep s;
        s.length = length;
        s.radius = radius;
        s.ar = y.ar * x.ar - y.ai * x.ai;
        s.ai = y.ar * x.ai + y.ai * x.ar;
        const double yBxr = y.ar * x.br - y.ai * x.bi, yBxi = y.ar * x.bi + y.ai * x.br;
        s.br = yBxr + y.br;
        s.bi = yBxi + y.bi;
        s.errorA = (boundAy * UpperBound(x.errorA) + UpperBound(y.errorA) * sizeAx +
                    UpperBound(4.0 * kUnitRoundoff) * sizeAy * sizeAx)
                       .Value();
        s.errorB = (boundAy * UpperBound(x.errorB) + UpperBound(y.errorA) * sizeBx + UpperBound(y.errorB) +
                    UpperBound(6.0 * kUnitRoundoff) * sizeAy * sizeBx + UpperBound(2.0 * kUnitRoundoff) * sizeBy)
                       .Value();
        // a r / r_y and b deltaCMax / r_y are at most 1: multiplied first, they keep the products in range.
        const UpperBound aOfY = a * shareOfY, bOfY = b * cShareOfY;
        const UpperBound squareDy(y.squareD), crossDCy(y.crossDC);
        s.squareD = (boundAy * UpperBound(x.squareD) * shareOfX + squareDy * a * aOfY).Value();
        s.crossDC = (boundAy * UpperBound(x.crossDC) * shareOfX + UpperBound(2.0) * squareDy * b * aOfY +
                     crossDCy * aOfY)
                        .Value();
        s.squareC = (boundAy * UpperBound(x.squareC) + squareDy * b * bOfY + crossDCy * bOfY + UpperBound(y.squareC))
                        .Value();
        return AllFinite(s) ? s : NeverTaken(length);
    }
};

} // namespace

BilinearSteps::BilinearSteps(std::span<const double> zr, std::span<const double> zi, std::span<const double> zError,
                             double deltaCMax, int unitExponent, double linearShare)
    : deltaCMax_(deltaCMax)
{
    const Table table{zr, zi, zError, deltaCMax, unitExponent, linearShare};
    // Steps land at most on Z_M, the last stored: their single steps use Z_1 .. Z_{M-1}.
    const size_t stored = std::min({zr.size(), zi.size(), zError.size()});
    if (stored == 0)
        return;
    const size_t last = stored - 1;
    std::vector<BilinearStep> level;
    for (size_t j = 1; j + 2 <= last; j += 2)
        level.push_back(table.Join(table.Single(j), table.Single(j + 1)));
    while (!level.empty() && std::any_of(level.begin(), level.end(), [](const BilinearStep& s) { return s.radius > 0.0; })) {
        std::vector<BilinearStep> next(level.size() / 2);
        for (size_t i = 0; i < next.size(); ++i)
            next[i] = table.Join(level[2 * i], level[2 * i + 1]);
        levels_.push_back(std::move(level));
        level = std::move(next);
    }
}

const BilinearStep* BilinearSteps::Longest(uint32_t j, double deltaMagnitude) const
{
    if (j == 0)
        return nullptr;
    const uint32_t offset = j - 1;
    const BilinearStep* longest = nullptr;
    // A step's radius is at most that of its first half: the first that fails ends the search.
    for (unsigned level = 1; level <= levels_.size() && level < 32; ++level) {
        if ((offset & ((uint32_t(1) << level) - 1)) != 0)
            break;
        const std::vector<BilinearStep>& steps = levels_[level - 1];
        const size_t index = offset >> level;
        if (index >= steps.size() || !(deltaMagnitude < steps[index].radius))
            break;
        longest = &steps[index];
    }
    return longest;
}

double BilinearSteps::BoundAfter(const BilinearStep& step, double deltaAbs, double deltaCAbs, double deltaCError,
                                 double boundBefore) const
{
    const UpperBound d(deltaAbs), c(deltaCAbs), e(boundBefore), eta(deltaCError);
    const UpperBound sizeA = Magnitude(step.ar, step.ai), sizeB = Magnitude(step.br, step.bi);
    const UpperBound errorA(step.errorA), errorB(step.errorB);
    const UpperBound dd = d + e, cc = c + eta;
    const UpperBound dShare = Over(dd, step.radius), cShare = Over(cc, deltaCMax_);
    const UpperBound neglected =
        (UpperBound(step.squareD) * dd + UpperBound(step.crossDC) * cc) * dShare + UpperBound(step.squareC) * cc * cShare;
    const UpperBound rounding = UpperBound(6.0 * kUnitRoundoff) * (sizeA * d + sizeB * c);
    return ((sizeA + errorA) * e + errorA * d + (sizeB + errorB) * eta + errorB * c + neglected + rounding).Value();
}

size_t BilinearSteps::StepCount() const
{
    size_t count = 0;
    for (const std::vector<BilinearStep>& level : levels_)
        count += level.size();
    return count;
}
