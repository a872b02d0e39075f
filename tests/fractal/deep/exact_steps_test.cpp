// The many-bit iteration that finishes the pixels whose escape tests the doubles cannot decide.
#include "fractal/deep/exact_steps.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ExactCase {
    const char* x;
    const char* y;
    int nudge;              // c's real part moved by nudge · 2^-300
    uint64_t depth;
    uint64_t steps;
};

class ExactStepsTest : public testing::TestWithParam<ExactCase> {};

// Orbits that touch |z| = 2 exactly escape there; those that come within 2^-300 of it are told apart.
TEST_P(ExactStepsTest, DecidesEscapesAtAndNearTheCircle)
{
    const ExactCase& c = GetParam();
    BigReal cx = *BigReal::FromDecimal(c.x, 512), cy = *BigReal::FromDecimal(c.y, 512);
    BigReal nudge(512);
    mpfr_set_si_2exp(nudge.get(), c.nudge, -300, MPFR_RNDN);
    mpfr_add(cx.get(), cx.get(), nudge.get(), MPFR_RNDN);
    ExactPoint point;
    mpfr_get_q(point.x.get_mpq_t(), cx.get());
    mpfr_get_q(point.y.get_mpq_t(), cy.get());
    const ExactSteps exact = ExactMandelbrotSteps(point, c.depth, 128);
    EXPECT_TRUE(exact.decided);
    EXPECT_EQ(exact.steps, c.steps);
}

INSTANTIATE_TEST_SUITE_P(Points, ExactStepsTest,
                         testing::Values(ExactCase{"-2", "0", 0, 1000, 2}, ExactCase{"0", "2", 0, 1000, 2},
                                         ExactCase{"-2", "0", -1, 1000, 2}, ExactCase{"-2", "0", 1, 1000, 1000},
                                         ExactCase{"0", "1", 0, 1000, 1000}, ExactCase{"0.25", "0", 1, 300, 300},
                                         ExactCase{"1", "1", 0, 1000, 3}, ExactCase{"-2", "0", 0, 0, 0}));

} // namespace
