// How a point's final state becomes its colour value, shared by the reference rules and the fast kernels.
//
// A colour value is the pixel's colour itself, 0xRRGGBB, through no palette: the Mandelbrot counter,
// or the Julia views' value of the last |z|^2, is shown as it is.
#pragma once

#include "fractal/rules/counter_depth.h"
#include "fractal/fields/views.h"

#include <cstdint>
#include <limits>

// These functions have internal linkage: each fast kernel, built for its own instruction set, inlines
// or keeps a copy of its own, which no other code can end up calling.

// Rounds toward zero; NaN and values outside the 64-bit range give the smallest 64-bit integer.
static inline int64_t TruncToInt64(double value)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (!(value >= -kTwoTo63 && value < kTwoTo63))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// The colour value of a Julia or dragon point that stayed bounded, from the last |z|^2 it tested.
static inline uint32_t BoundedColor(double zr2PlusZi2)
{
    const int64_t scaled = TruncToInt64(zr2PlusZi2 * kColorCount);
    const int64_t remainder = scaled % int64_t(kColorCount);
    const uint32_t value = static_cast<uint32_t>(remainder + 1);
    return value % (kColorCount + 1);
}

inline constexpr uint32_t kJuliaEscapedColor = kColorCount - 1;
inline constexpr uint32_t kDragonEscapedColor = kColorCount;

// The colour value of a Mandelbrot point that was stepped `steps` times: its counter then, whatever
// ended the stepping (the escape, the counter's end or the drawing's depth).
static inline uint32_t MandelbrotColorAfter(uint64_t steps, uint32_t adder)
{
    return MandelbrotCounterAfter(steps, adder) % kColorCount;
}

static inline uint32_t JuliaColorAfter(uint64_t steps, uint64_t depth, double lastZr2PlusZi2)
{
    return steps < depth ? kJuliaEscapedColor : BoundedColor(lastZr2PlusZi2);
}

static inline uint32_t DragonColorAfter(uint64_t steps, uint64_t depth, double lastZr2PlusZi2)
{
    return steps < depth ? kDragonEscapedColor : BoundedColor(lastZr2PlusZi2);
}

// The view's colour value of a point stepped `steps` times; the Mandelbrot colour needs only the steps
// and the adder, the Julia ones only whether the depth was reached and the last zr2 + zi2.
template <View view>
static inline uint32_t ColorAfter(uint64_t steps, uint64_t depth, uint32_t adder, double lastZr2PlusZi2)
{
    if constexpr (view == View::Mandelbrot)
        return MandelbrotColorAfter(steps, adder);
    else if constexpr (view == View::Julia)
        return JuliaColorAfter(steps, depth, lastZr2PlusZi2);
    else
        return DragonColorAfter(steps, depth, lastZr2PlusZi2);
}
