// One deep pixel's steps found in many bits, with a rigorous bound, at more bits until every escape
// test is decided: where the doubles of the difference from the reference could not decide one.
#pragma once

#include "fractal/deep/big_real.h"
#include "fractal/deep/deep_window.h"

#include <cstdint>

struct ExactSteps {
    uint64_t steps = 0;
    bool decided = false;   // false: even the most bits tried left a test open (|z|² = 4 to many digits)
    mpfr_prec_t bits = 0;   // the bits that decided it
};

// The rule's steps of the exact point c for the given depth (min(depth, 1 + the first j with |z_j|² ≥ 4),
// z_0 = 0, z_{j+1} = z_j² + c, exactly), iterated from `bits` bits, doubled up to 16 times that: c and
// the orbit are rounded at those bits, and the bound carries both roundings.
ExactSteps ExactMandelbrotSteps(const ExactPoint& c, uint64_t depth, mpfr_prec_t bits);
