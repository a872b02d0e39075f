// The proof that a Mandelbrot orbit in doubles never escapes: it takes the rule's rounding into
// account, never holds for an orbit that escapes, and holds for orbits near attracting cycles.
#include "fractal/fields/views.h"
#include "fractal/rules/counter_depth.h"
#include "fractal/rules/interior_proof.h"
#include "fractal/rules/pixel_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The view's step, as its rule computes it.
void Step(double& zr, double& zi, double cx, double cy)
{
    const double zr2 = zr * zr, zi2 = zi * zi;
    zi = (zr * 2.0) * zi + cy;
    zr = (zr2 - zi2) + cx;
}

struct DiscCase {
    const char* what;
    double zr, zi, cx, cy;
    int period;
    double radius;
    bool holds;
};

// The centres are cycles that the rule repeats exactly in doubles, and attracting: without rounding,
// any small disc about them maps into itself. The smallest discs are smaller than one step's rounding
// error, so they hold only if the rounding is left out.
TEST(DiscMapsIntoItself, HoldsWhereTheRoundingLeavesRoomAndNowhereElse)
{
    // 0 -> -1 -> 0, exactly; 0 -> 0 -> 0 for c = -0.25i only to first order: its fixed point isn't exact.
    const DiscCase cases[] = {
        {"2-cycle of c = -1, disc within one rounding", 0.0, 0.0, -1.0, 0.0, 2, 1e-17, false},
        {"2-cycle of c = -1, disc of a few roundings", 0.0, 0.0, -1.0, 0.0, 2, 1e-16, false},
        {"2-cycle of c = -1, small disc", 0.0, 0.0, -1.0, 0.0, 2, 1e-13, true},
        {"2-cycle of c = -1, wide disc", 0.0, 0.0, -1.0, 0.0, 2, 0.2, true},
        {"2-cycle of c = -1, too wide to shrink", 0.0, 0.0, -1.0, 0.0, 2, 0.6, false},
        {"2-cycle of c = -1, one step is not back", 0.0, 0.0, -1.0, 0.0, 1, 0.2, false},
        {"fixed point of c = -0.5, disc within one rounding", -0.36602540378443865, 0.0, -0.5, 0.0, 1, 1e-16, false},
        {"fixed point of c = -0.5, small disc", -0.36602540378443865, 0.0, -0.5, 0.0, 1, 1e-12, true},
        {"fixed point of c = -0.5, disc past 1 - |multiplier|", -0.36602540378443865, 0.0, -0.5, 0.0, 1, 0.3, false},
        {"not a cycle: the disc drifts away", -0.2, 0.0, -0.5, 0.0, 1, 1e-3, false},
        {"a negative radius", 0.0, 0.0, -1.0, 0.0, 2, -1.0, false},
        {"near the escape circle", 1.95, 0.0, -1.0, 0.0, 2, 0.01, false},
    };
    for (const DiscCase& c : cases)
        EXPECT_EQ(DiscMapsIntoItself(c.zr, c.zi, c.radius, c.cx, c.cy, c.period), c.holds) << c.what;
}

TEST(DiscMapsIntoItself, TheExactCyclesOfTheTableRepeatInDoubles)
{
    double zr = 0.0, zi = 0.0;
    Step(zr, zi, -1.0, 0.0);
    Step(zr, zi, -1.0, 0.0);
    EXPECT_EQ(zr, 0.0);
    EXPECT_EQ(zi, 0.0);
    zr = -0.36602540378443865;
    zi = 0.0;
    Step(zr, zi, -0.5, 0.0);
    EXPECT_EQ(zr, -0.36602540378443865);
}

// Points just outside the cardioid and the bulb, whose orbits linger near a cycle that is only just
// repelling before they escape: no state of theirs is ever proven, by any disc the proof might pick.
TEST(ProvenNeverEscapes, NeverForAnOrbitThatEscapes)
{
    struct Outside {
        const char* what;
        double cx, cy;
    };
    const Outside points[] = {
        {"past the cusp", 0.2500001, 0.0},
        {"further past the cusp", 0.26, 0.0},
        {"above the neck", -0.75, 1e-4},
        {"further above the neck", -0.75, 1e-3},
        {"past the cardioid at t = 2.5", -0.47154451027114763, 0.5390491966534968},
    };
    for (const Outside& point : points) {
        double zr = 0.0, zi = 0.0;
        uint64_t steps = 0;
        for (; zr * zr + zi * zi < 4.0 && steps < 1'000'000; ++steps) {
            ASSERT_FALSE(ProvenNeverEscapes(zr, zi, point.cx, point.cy)) << point.what << ", step " << steps;
            for (const double radius : {1e-12, 1e-6, 1e-3})
                for (const int period : {1, 2})
                    ASSERT_FALSE(DiscMapsIntoItself(zr, zi, radius, point.cx, point.cy, period))
                        << point.what << ", step " << steps << ", radius " << radius << ", period " << period;
            Step(zr, zi, point.cx, point.cy);
        }
        ASSERT_LT(steps, 1'000'000u) << point.what << " is meant to escape";
    }
}

// Points of the cardioid and the bulb, some near their edges: each is proven before the depth of the
// given adder, and the plain rule indeed colours it with the depth's colour.
TEST(ProvenNeverEscapes, HoldsOnceTheOrbitNearsItsAttractingCycle)
{
    struct Inside {
        const char* what;
        double cx, cy;
        uint32_t adder;
    };
    const Inside points[] = {
        {"the cardioid's centre", 0.0, 0.0, 21042},
        {"in the cardioid", -0.5, 0.3, 21042},
        {"the bulb's centre", -1.0, 0.0, 21042},
        {"in the bulb", -1.1, 0.1, 21042},
        {"the cardioid's side of the neck", -0.7499, 0.0, 168},
        {"the bulb's side of the neck", -0.7501, 0.0, 168},
        {"below the cusp", 0.2499, 0.0, 168},
        {"inside the cardioid at the period-3 bulb", -0.125, 0.6494, 168},
    };
    for (const Inside& point : points) {
        const uint64_t depth = MandelbrotDepth(point.adder);
        double zr = 0.0, zi = 0.0;
        uint64_t steps = 0;
        while (steps < depth && !ProvenNeverEscapes(zr, zi, point.cx, point.cy)) {
            Step(zr, zi, point.cx, point.cy);
            ++steps;
        }
        EXPECT_LT(steps, depth) << point.what;
        EXPECT_EQ(MandelbrotColor(point.cx, point.cy, kColorCount, point.adder, depth),
                  MandelbrotCounterAfter(depth, point.adder) % kColorCount)
            << point.what;
    }
}

} // namespace
