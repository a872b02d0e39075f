// The three per-pixel rules in plain scalar code: the reference every fast path must match bit for bit.
#include "fractal/rules/pixel_rules.h"

#include "fractal/rules/pixel_colors.h"
#include "fractal/fields/views.h"

// Steps one point in plain doubles until its counter ends, the last |z|^2 tested reaches 4 or the
// depth is used up. The squares tested are those of z before the latest step, so an escape is
// noticed one step late. The order and grouping of the arithmetic decide the rounding, and so the
// exact result. The Mandelbrot colour comes from the counter, the other two from how the loop
// ended.
uint32_t MandelbrotColor(double x, double y, uint32_t n, uint32_t adder, uint64_t depth)
{
    double zr = 0.0, zi = 0.0, zr2 = 0.0, zi2 = 0.0;
    uint32_t counter = 0;
    const uint32_t limit = n - adder;
    for (uint64_t steps = 0; counter < limit && zr2 + zi2 < 4.0 && steps < depth; ++steps) {
        zr2 = zr * zr;
        zi2 = zi * zi;
        zi = (zr * 2.0) * zi + y;
        zr = (zr2 - zi2) + x;
        const uint32_t t = counter + adder;
        counter = t >= kColorCount ? t - kColorCount : t;
    }
    return counter % kColorCount;
}

uint32_t JuliaColor(double zr, double zi, double p, double q, uint32_t n, uint32_t adder, uint64_t depth)
{
    double zr2 = 0.0, zi2 = 0.0;
    uint32_t counter = 0;
    uint64_t steps = 0;
    for (; counter < n && zr2 + zi2 < 4.0 && steps < depth; ++steps) {
        zr2 = zr * zr;
        zi2 = zi * zi;
        zi = (zr * 2.0) * zi + q;
        zr = (zr2 - zi2) + p;
        counter += adder;
    }
    // A point whose |z|^2 reaches 4 only on the last step allowed has steps == depth and counts as
    // bounded.
    const bool escaped = counter < n && steps < depth;
    return escaped ? kJuliaEscapedColor : BoundedColor(zr2 + zi2);
}

uint32_t DragonColor(double zr, double zi, double p, double q, uint32_t n, uint32_t adder, uint64_t depth)
{
    double zr2 = 0.0, zi2 = 0.0;
    uint32_t counter = 0;
    uint64_t steps = 0;
    for (; counter < n && zr2 + zi2 < 4.0 && steps < depth; ++steps) {
        zr2 = zr * zr;
        zi2 = zi * zi;
        // With a - bi = z(1 - z), the new z is (p + qi)(a - bi).
        const double t = zr * zi;
        const double b = (t + t) - zi;
        const double a = (zi2 - zr2) + zr;
        zi = (q * a) - (p * b);
        zr = (p * a) + (q * b);
        counter += adder;
    }
    const bool escaped = counter < n && steps < depth;
    return escaped ? kDragonEscapedColor : BoundedColor(zr2 + zi2);
}
