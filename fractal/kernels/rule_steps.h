// The start and one step of each view's rule, written once for a plain double and for every vector width.
//
// The operations and their order are those of the scalar reference rules; zr + zr is zr * 2.0 bit
// for bit. The next escape test looks at zr2 + zi2.
#pragma once

#include "fractal/fields/views.h"
#include "fractal/kernels/kernel_target.h"

KVIRLAMO_KERNEL_TARGET_BEGIN
namespace {

// The constant c of the pixel at (x, y): the point itself in the Mandelbrot set, p + q i in the Julia
// views.
template <View view, class Real>
[[gnu::always_inline]] inline void RuleConstant(Real x, Real y, Real p, Real q, Real& cx, Real& cy)
{
    if constexpr (view == View::Mandelbrot) {
        cx = x;
        cy = y;
    } else {
        cx = p;
        cy = q;
    }
}

// The state a pixel at (x, y) starts from: the Mandelbrot set steps z from 0, the Julia views step z
// from the pixel; c as above.
template <View view, class Real>
[[gnu::always_inline]] inline void RuleStart(Real x, Real y, Real p, Real q, Real& zr, Real& zi, Real& cx, Real& cy)
{
    if constexpr (view == View::Mandelbrot) {
        zr = zi = Real{};
    } else {
        zr = x;
        zi = y;
    }
    RuleConstant<view>(x, y, p, q, cx, cy);
}

template <View view, class Real>
[[gnu::always_inline]] inline void RuleStep(Real& zr, Real& zi, Real& zr2, Real& zi2, Real cx, Real cy)
{
    zr2 = zr * zr;
    zi2 = zi * zi;
    if constexpr (view == View::Dragon) {
        // z <- lambda * z * (1 - z) with lambda = cx + cy i.
        const Real t = zr * zi;
        const Real b = (t + t) - zi;
        const Real a = (zi2 - zr2) + zr;
        zi = (cy * a) - (cx * b);
        zr = (cx * a) + (cy * b);
    } else {
        // z <- z^2 + c with c = cx + cy i.
        zi = (zr + zr) * zi + cy;
        zr = (zr2 - zi2) + cx;
    }
}

} // namespace
KVIRLAMO_KERNEL_TARGET_END
