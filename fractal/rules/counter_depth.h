// How many steps a point that never escapes is stepped, worked out from the iteration counter alone.
//
// The counter's course does not depend on the point, so a drawing works out its depth once. Where
// the counter alone would never end the iteration, the depth is capped.
#pragma once

#include <cstdint>
#include <optional>

inline constexpr uint64_t kDepthCap = 16777216;

// The Mandelbrot counter: adds the adder and wraps at the colour count, ends at colour count - adder.
// It takes no n: the view's presets always set n to the colour count, and the depth holds only so.
uint64_t MandelbrotDepth(uint32_t adder);
// The Mandelbrot counter after the given number of steps.
uint32_t MandelbrotCounterAfter(uint64_t steps, uint32_t adder);

// The Julia and dragon counter: adds the adder modulo 2^32, ends at n or above.
uint64_t JuliaDepth(uint32_t n, uint32_t adder);

// The smallest x >= 0 with lo <= (a * x) mod m <= hi, where 0 <= lo <= hi < m; none if no x gives it.
std::optional<uint64_t> FirstMultipleInRange(uint64_t a, uint64_t m, uint64_t lo, uint64_t hi);
