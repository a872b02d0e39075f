// Many steps of a deep pixel at once: where the pixel's difference δ from the reference orbit is small
// enough, the steps δ ← 2Zδ + δ² + δc from reference index j to j + length are one linear map
// δ ← Aδ + Bδc (the bilinear approximation), with a rigorous bound of its error.
//
//     struct BilinearStep { ar, ai, br, bi; radius; length; + the bound's data };
//     class BilinearSteps {
//         BilinearSteps(zr, zi, zError, deltaCMax, unitExponent, linearShare = 2^-53);
//         const BilinearStep* Longest(j, deltaMagnitude) const;       // null: take a plain step
//         static void Apply(step, dr, di, dcr, dci);                    // δ := Aδ + Bδc, in this order
//         double BoundAfter(step, deltaAbs, deltaCAbs, deltaCError, boundBefore) const;
//     };
//
// Units: δ, δc, their bounds and the radii are in the picture's unit 2^unitExponent (a δ of 1 is an
// exact difference of 2^unitExponent), so that a picture whose pixels are 1e-300 apart keeps its
// doubles far from underflow. The bound's data are pure numbers, the same for any unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct BilinearStep {
    double ar, ai, br, bi; // A and B as computed in doubles
    double radius;         // the step holds while |δ_j| + e_j < radius, in the picture's unit
    // Bounds of |A_exact - A| and |B_exact - B|, and of the neglected terms: at most
    // (squareD d² + crossDC d c) / radius + squareC c² / deltaCMax for |δ_j| ≤ d, |δc| ≤ c.
    double errorA, errorB;
    double squareD, crossDC, squareC;
    uint32_t length;
};

class BilinearSteps {
public:
    // The share of |2Z_k| that a single step's radius is: the neglected δ² is at most this share of 2Z_k δ,
    // as small as a rounding of it. The error is carried through every rebase, where the difference may
    // shrink by orders of magnitude while its error does not: 2^-24 or 2^-40 left far more escape tests
    // open (26 % and 2.9 % of a 1e-13 window's pixels finished in many bits, against 1.4 % without bulk
    // steps), and skipped hardly more steps where they did not (92 % and 87 % of a 1e-100 window's, against
    // 83 %).
    static constexpr double kLinearShare = 0x1p-53;

    // From the reference orbit's doubles Z_0..Z_M: every exact Z_k lies within zError[k] of
    // (zr[k], zi[k]). For pictures whose every exact |δc| is at most deltaCMax (in the picture's unit
    // 2^unitExponent).
    BilinearSteps(std::span<const double> zr, std::span<const double> zi, std::span<const double> zError,
                  double deltaCMax, int unitExponent, double linearShare = kLinearShare);

    // The longest step from reference index j (1 ≤ j) that holds for |δ_j| + e_j ≤ deltaMagnitude (an
    // upper bound, in the picture's unit); null if none of length 2 or more does. Every |z| that the
    // step passes over is below 2: the rule's escape tests of z_j .. z_{j+length-1} all go on.
    const BilinearStep* Longest(uint32_t j, double deltaMagnitude) const;

    // δ := A δ + B δc, rounded as BoundAfter allows.
    static void Apply(const BilinearStep& step, double& dr, double& di, double dcr, double dci)
    {
        const double ad_r = step.ar * dr - step.ai * di, ad_i = step.ar * di + step.ai * dr;
        const double bc_r = step.br * dcr - step.bi * dci, bc_i = step.br * dci + step.bi * dcr;
        dr = ad_r + bc_r;
        di = ad_i + bc_i;
    }

    // A bound of |δ_exact - δ| after Apply, where before it |δ_exact - δ| ≤ boundBefore, |δ| ≤ deltaAbs,
    // |δc| ≤ deltaCAbs and |δc_exact - δc| ≤ deltaCError; all in the picture's unit, all upper bounds.
    // The step must hold: deltaAbs + boundBefore < radius (as Longest found), the exact |δc| ≤ deltaCMax.
    double BoundAfter(const BilinearStep& step, double deltaAbs, double deltaCAbs, double deltaCError,
                      double boundBefore) const;

    // Steps of length 2^level from every index 1 + i 2^level; level 1 is the shortest.
    std::span<const BilinearStep> Level(unsigned level) const { return levels_[level - 1]; }
    unsigned LevelCount() const { return unsigned(levels_.size()); }
    size_t StepCount() const;

private:
    double deltaCMax_;
    std::vector<std::vector<BilinearStep>> levels_;
};
