// The orbit of one point of a deep window, computed in many bits and kept in doubles, with a bound on
// how far each kept double may lie from the exact orbit: what every pixel's small difference follows.
#pragma once

#include "fractal/deep/big_real.h"

#include <cstdint>
#include <vector>

struct ReferenceOrbit {
    BigReal cx, cy;                 // the point C, exact
    // Z_0 = 0, Z_1 = C, ..., Z_M, each rounded to doubles; M is where Z first escapes (|Z|² > 4), the
    // depth, or the last step whose bound stays small, whichever comes first.
    std::vector<double> zr, zi;
    // error[j] ≥ |Re(Z_j − zr[j] − i zi[j])| + |Im(...)|: the many-bit iteration's own rounding carried
    // along the orbit, and the rounding to doubles.
    std::vector<double> error;
    // gap[j] = |Z_j|² − 4 rounded, and gapError[j] ≥ its distance from the exact one: the escape test of
    // a z near Z_j, told from |z|² − 4 = gap + 2 Re(conj(Z) δ) + |δ|², keeps the precision of δ.
    std::vector<double> gap, gapError;

    uint32_t Last() const { return uint32_t(zr.size() - 1); }
};

// The orbit of C = cx + cy i, computed at `bits` bits, for at most `steps` steps.
ReferenceOrbit ComputeReferenceOrbit(const BigReal& cx, const BigReal& cy, uint64_t steps, mpfr_prec_t bits);
