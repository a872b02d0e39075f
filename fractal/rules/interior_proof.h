// A proof, for one Mandelbrot point, that its orbit as the view's rule computes it in doubles never escapes.
//
// Only for the Mandelbrot view, whose colour for a point that never escapes is the depth's, whatever its
// orbit does. The Julia views colour such a point by the last |z|^2 it tests, which only the exact
// cycle search (kernels/repeating_points.h) can give early.
#pragma once

// 1 where c lies in the cardioid, whose points have an attracting fixed point, 2 in the largest bulb,
// whose points have an attracting 2-cycle, else 0: the closed forms of |multiplier| < 1. A point
// wrongly left out near an edge is only not proven. Internal linkage, as in pixel_colors.h: the fast
// kernels inline it before they call the proof.
static inline int AttractingPeriod(double cx, double cy)
{
    const double x = cx - 0.25, y2 = cy * cy;
    const double q = x * x + y2;
    if (q * (q + x) < 0.25 * y2)
        return 1;
    if ((cx + 1.0) * (cx + 1.0) + y2 < 0.0625)
        return 2;
    return 0;
}

// Whether p steps of the rule, with their own rounding, map every double of the disc about (zr, zi)
// of the given radius into that disc, and keeps every point of the discs between well away
// from the escape circle. Where it holds for a state of an orbit, the orbit never escapes.
bool DiscMapsIntoItself(double zr, double zi, double radius, double cx, double cy, int period);

// Whether the orbit whose state is now (zr, zi), with constant c = cx + cy i, can be shown never to
// escape: a disc that holds the state, about a point of the attracting cycle of period 1 or 2 (the
// cardioid's fixed point, the largest bulb's 2-cycle), that the first or second step maps into
// itself. False proves nothing, and always where AttractingPeriod is 0.
bool ProvenNeverEscapes(double zr, double zi, double cx, double cy);
