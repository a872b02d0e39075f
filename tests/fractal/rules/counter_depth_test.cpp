// Tests that the depth worked out from the counter alone agrees with stepping the counter itself.
#include "fractal/rules/counter_depth.h"
#include "fractal/fields/views.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Steps the Mandelbrot counter as the rule does; none when it goes on longer than the limit.
std::optional<uint64_t> SteppedMandelbrotDepth(uint32_t adder, uint64_t limit)
{
    uint32_t counter = 0;
    for (uint64_t steps = 0; steps <= limit; ++steps) {
        // The limit wraps in 32 bits when the adder exceeds the colour count: 0xFFFFFFFF gives
        // 16777216. Testing before stepping lets adder 16777215, whose limit is 0, end after 0
        // steps.
        if (!(counter < uint32_t(kColorCount - adder)))
            return steps;
        const uint32_t t = counter + adder;
        // The colour count is taken off once at most, so a large adder leaves the counter far
        // above it.
        counter = t >= kColorCount ? t - kColorCount : t;
        EXPECT_EQ(counter, MandelbrotCounterAfter(steps + 1, adder)) << "adder " << adder;
    }
    return std::nullopt;
}

// This counter has no colour count taken off; it wraps at 2^32 alone. With n 48, adder 1 takes 48
// steps and adders 48 and 49 take one.
std::optional<uint64_t> SteppedJuliaDepth(uint32_t n, uint32_t adder, uint64_t limit)
{
    uint32_t counter = 0;
    for (uint64_t steps = 0; steps <= limit; ++steps) {
        if (!(counter < n))
            return steps;
        counter += adder;
    }
    return std::nullopt;
}

TEST(CounterDepth, MandelbrotAgreesWithSteppingTheCounter)
{
    const uint32_t adders[] = {1, 2, 3, 4384, 21042, 8388607, 8388608, 16777213, 16777214, 16777215,
                               33554431, 40000000, 60000000, 0x40000000, 50331645, 123456789, 0x7FFFFFFF,
                               0x80FFFFFE, 0x80FFFFFF, 0x90000000, 0xFFFFFFFE, 0xFFFFFFFF};
    for (uint32_t adder : adders) {
        // The limit leaves room for the slowest adder here, 1, which needs 16777214 steps.
        const auto stepped = SteppedMandelbrotDepth(adder, 20'000'000);
        ASSERT_TRUE(stepped.has_value()) << "adder " << adder;
        EXPECT_EQ(MandelbrotDepth(adder), *stepped) << "adder " << adder;
    }
}

TEST(CounterDepth, MandelbrotKnownDepths)
{
    // 796 * 21042 = 16749432 is still below the limit 16756173, and 797 * 21042 = 16770474 is not.
    EXPECT_EQ(MandelbrotDepth(21042), 797u);
    EXPECT_EQ(MandelbrotDepth(1), 16777214u);
    EXPECT_EQ(MandelbrotDepth(16777215), 0u);
    EXPECT_EQ(MandelbrotDepth(16777214), 1u);
    EXPECT_EQ(MandelbrotDepth(0xFFFFFFFF), 1u);
    EXPECT_EQ(MandelbrotCounterAfter(1, 0xFFFFFFFF) % kColorCount, 255u);
}

TEST(CounterDepth, MandelbrotAdderThatEndsOnlyAfterBillionsOfSteps)
{
    // Just above twice the colour count the counter has to land on one of two values to end.
    const uint32_t adder = 33554432;
    const uint64_t depth = MandelbrotDepth(adder);
    // That is past the limit used for stepping above, so the closed form checks the depth here:
    // the counter at the depth ends the loop, the one a step earlier does not.
    EXPECT_GT(depth, 20'000'000u);
    EXPECT_LT(depth, kDepthCap * 256);
    const uint32_t limit = kColorCount - adder;
    EXPECT_GE(MandelbrotCounterAfter(depth, adder), limit);
    EXPECT_LT(MandelbrotCounterAfter(depth - 1, adder), limit);
}

TEST(CounterDepth, NeverEndingCountersGiveTheCap)
{
    // After the subtraction the counter is at most 2^32 - 1 - 16777215 = 4278190080. Adder
    // 33554430 has the limit 4278190081, just out of reach; 33554431 has 4278190080 and does end.
    for (uint32_t adder : {0u, 16777216u, 20000000u, 33554430u})
        EXPECT_EQ(MandelbrotDepth(adder), kDepthCap) << "adder " << adder;
    EXPECT_EQ(JuliaDepth(48, 0), kDepthCap);
    // Even multiples never reach the odd 2^32 - 1, and the largest multiple of 8 below 2^32 is
    // 0xFFFFFFF8, one short of n in the next line.
    EXPECT_EQ(JuliaDepth(0xFFFFFFFF, 2), kDepthCap);
    EXPECT_EQ(JuliaDepth(0xFFFFFFF9, 8), kDepthCap);
    EXPECT_EQ(JuliaDepth(kColorCount, 0), kDepthCap);
}

TEST(CounterDepth, JuliaAgreesWithSteppingTheCounter)
{
    struct Case {
        uint32_t n, adder;
    };
    const Case cases[] = {{0, 0},         {0, 5},          {48, 1},          {48, 48},
                          {48, 49},       {256, 2},        {kColorCount, 61699}, {kColorCount, 1},
                          {kColorCount, 16777215}, {kColorCount, 0xFFFFFFFF}, {1000, 0xFFFFFFFF},
                          {0xFFF00000, 1u << 20}, {100, 0x80000001}, {7, 3000000000u}};
    for (const Case& c : cases) {
        const auto stepped = SteppedJuliaDepth(c.n, c.adder, 20'000'000);
        ASSERT_TRUE(stepped.has_value()) << "n " << c.n << " adder " << c.adder;
        EXPECT_EQ(JuliaDepth(c.n, c.adder), *stepped) << "n " << c.n << " adder " << c.adder;
    }
}

TEST(CounterDepth, JuliaDepthAfterTheCounterWrapsManyTimes)
{
    // Only the counter value 2^32 - 1 ends these; with adder 7 it is reached after one wrap.
    EXPECT_EQ(JuliaDepth(0xFFFFFFFF, 1), 0xFFFFFFFFu);
    const uint64_t depth = JuliaDepth(0xFFFFFFFF, 7);
    EXPECT_EQ(depth, 1227133513u);
    // The product is 8589934591 = 2^33 - 1, whose low 32 bits are all ones.
    EXPECT_EQ(uint32_t(depth * 7), 0xFFFFFFFFu);
}

TEST(CounterDepth, FirstMultipleInRangeAgreesWithSearchingEveryMultiple)
{
    // Multipliers run up to 2m - 1 to cover those not yet reduced by m. The remainders repeat
    // after m multiples, so searching x below m is enough: a 3, m 7, range 5 to 6 gives x = 2.
    for (uint64_t m = 1; m <= 23; ++m)
        for (uint64_t a = 0; a < 2 * m; ++a)
            for (uint64_t lo = 0; lo < m; ++lo)
                for (uint64_t hi = lo; hi < m; ++hi) {
                    std::optional<uint64_t> expected;
                    // The loop stops on a value being present, so a found x of 0 counts too.
                    for (uint64_t x = 0; x < m && !expected; ++x)
                        if (a * x % m >= lo && a * x % m <= hi)
                            expected = x;
                    EXPECT_EQ(FirstMultipleInRange(a, m, lo, hi), expected)
                        << "a " << a << " m " << m << " [" << lo << ", " << hi << "]";
                }
}

} // namespace
