// One deep pixel's steps, followed as a small difference from the reference orbit in doubles, with a
// bound on the difference's error that says where the doubles can no longer tell escape from not.
#pragma once

#include "fractal/deep/bilinear_steps.h"
#include "fractal/deep/reference_orbit.h"

#include <cstdint>

// A pixel's point as its difference δc = c − C from the reference's point, times 2^scale, in doubles,
// and a bound of that double's error (|re| + |im|, in the same unit).
struct ScaledDifference {
    double re = 0.0, im = 0.0;
    double error = 0.0;
};

struct PerturbedSteps {
    uint64_t steps = 0;       // the rule's steps, where decided
    bool decided = false;     // false: an escape test fell within the bound; the steps are not known
    uint64_t followed = 0;    // the steps followed in doubles one by one
    uint64_t bulk = 0;        // the steps taken in bulk
    uint64_t rebases = 0;     // the times the difference was moved back to the orbit's start
};

// The rule's steps of the point C + δc (δc = difference / 2^scale) for the given depth: min(depth,
// 1 + the first j with |z_j|² ≥ 4), z_j = Z_j + δ_j, where δ_{j+1} = 2 Z_j δ_j + δ_j² + δc.
// The difference is moved back to the orbit's start (δ := Z_j + δ_j, j := 0) where |Z_j + δ_j| < |δ_j|
// and where the orbit ends. The scale keeps every δ between 2^-1022 and 2^1000: at most 990. Where
// `bulk` (built for the orbit, in the unit 2^-scale) holds a step for δ, many steps are taken at once.
PerturbedSteps FollowPerturbed(const ReferenceOrbit& orbit, int scale, ScaledDifference dc, uint64_t depth,
                               const BilinearSteps* bulk = nullptr);
