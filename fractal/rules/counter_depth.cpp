// How many steps a point that never escapes is stepped, worked out from the iteration counter alone.
#include "fractal/rules/counter_depth.h"

#include "fractal/fields/views.h"

#include <cassert>

namespace {

using u128 = unsigned __int128;

constexpr uint64_t kTwoTo32 = uint64_t(1) << 32;

// Above the colour count the Mandelbrot counter moves by (adder - colour count) modulo this number.
constexpr uint64_t kWrappedModulus = kTwoTo32 - kColorCount;

} // namespace

std::optional<uint64_t> FirstMultipleInRange(uint64_t a, uint64_t m, uint64_t lo, uint64_t hi)
{
    if (lo == 0)
        return 0;
    a %= m;
    if (a == 0)
        return std::nullopt;
    const uint64_t x = (lo + a - 1) / a;
    if (u128(a) * x <= hi)
        return x;
    // No multiple of a lies in [lo, hi]. Count instead the wraps y past m: a * x = m * y + r with r in
    // [lo, hi] has a solution exactly where (m * y) mod a lies in [(-hi) mod a, (-lo) mod a].
    // Neither hi % a nor lo % a is 0 here (a multiple of a in [lo, hi] was returned above, and lo > 0),
    // so a - hi % a and a - lo % a are those two remainders, both below a as the call needs.
    assert(hi % a != 0 && lo % a != 0);
    const auto wraps = FirstMultipleInRange(m % a, a, a - hi % a, a - lo % a);
    if (!wraps)
        return std::nullopt;
    return uint64_t((u128(m) * *wraps + lo + a - 1) / a);
}

uint64_t MandelbrotDepth(uint32_t adder)
{
    if (adder <= kColorCount) {
        const uint32_t limit = kColorCount - adder;
        if (limit == 0)
            return 0;
        if (adder == 0)
            return kDepthCap;
        return (limit + adder - 1) / adder;
    }
    // While the iteration goes on the counter is (steps * d) mod kWrappedModulus, and it ends once
    // the counter reaches 2^32 - adder + colour count.
    const uint64_t d = uint64_t(adder) - kColorCount;
    const uint64_t end = kTwoTo32 - adder + kColorCount;
    if (end >= kWrappedModulus)
        return kDepthCap;
    return FirstMultipleInRange(d, kWrappedModulus, end, kWrappedModulus - 1).value_or(kDepthCap);
}

uint32_t MandelbrotCounterAfter(uint64_t steps, uint32_t adder)
{
    if (adder <= kColorCount)
        return uint32_t(steps * adder);
    const uint64_t d = uint64_t(adder) - kColorCount;
    return uint32_t(u128(steps) * d % kWrappedModulus);
}

uint64_t JuliaDepth(uint32_t n, uint32_t adder)
{
    return FirstMultipleInRange(adder, kTwoTo32, n, kTwoTo32 - 1).value_or(kDepthCap);
}
