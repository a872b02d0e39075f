// Tests of deep windows: where they take over from the doubles, how their edges are read, what they
// refuse, and each pixel's point.
#include "fractal/deep/deep_window.h"

#include <gtest/gtest.h>

namespace {

MandelbrotFields Window(const char* x0, const char* x1, const char* y0, const char* y1, const char* adder = "1000")
{
    return {x0, x1, y0, y1, adder};
}

TEST(DeepWindow, TakesOverWhereTheDoublesCannotSpaceThePixelsEvenly)
{
    const struct {
        MandelbrotFields fields;
        PictureSize size;
        bool deep;
    } cases[] = {
        {MandelbrotFields{}, {500, 608}, false},                                   // the stored window
        {Window("-2", "1.2", "-1.2", "1.2"), {100000, 75000}, false},              // the whole set, huge
        {Window("-0.75", "-0.7499999999", "0.1", "0.1000000001"), {1000, 1000}, false}, // 900 units a step
        {Window("-0.75", "-0.749999999999", "0.1", "0.100000000001"), {1000, 1000}, true}, // 9 units
        {Window("-2", "1.2", "0.1", "0.100000000000001"), {100, 100}, true},       // the rows alone
        {Window("1e-300", "2e-300", "-1e-300", "0"), {100, 100}, false},           // tiny, but near 0
        // The same double at both edges: the same number draws the doubles' picture of no width,
        // different numbers are deep.
        {Window("-0.5", "-0.50", "0", "1"), {10, 10}, false},
        {Window("-0.5", "-0.50000000000000000001", "0", "1"), {10, 10}, true},
        {Window("-0.5", "0", "0.3", "0.30000000000000000001"), {10, 10}, true},
    };
    for (const auto& [fields, size, deep] : cases)
        EXPECT_EQ(NeedsDeepDrawing(fields, size), deep) << fields.X0 << " " << fields.X1 << " " << fields.Y1;
}

TEST(DeepWindow, ReadsEveryDigitAndBitsEnoughBelowAStep)
{
    const auto read = ReadDeepWindow(
        Window("-1.40115518909205060052354909664", "-1.40115518909205060052354909662", "-1e-29", "1e-29"), {200, 100});
    ASSERT_TRUE(std::holds_alternative<DeepWindow>(read)) << std::get<std::string>(read);
    const DeepWindow& window = std::get<DeepWindow>(read);
    EXPECT_EQ(window.x0.Decimal(40), "-1.40115518909205060052354909664");
    EXPECT_EQ(window.y1.Decimal(40), "1e-29");
    EXPECT_EQ(window.width, 200u);
    EXPECT_EQ(window.adder, 1000u);
    EXPECT_EQ(window.depth, 16777u);
    // A step of 1e-31 beside an edge near 1: over 100 bits, and 64 more.
    EXPECT_GE(window.bits, 31 * 3.32 + 64);
    EXPECT_LE(window.bits, 40 * 3.33 + 64);
}

TEST(DeepWindow, RefusesWhatNoPictureCanDraw)
{
    const std::string tooManyDigits = "0." + std::string(kMostEdgeDigits + 1, '3');
    const struct {
        MandelbrotFields fields;
        const char* said;
    } cases[] = {
        {Window("1e-400000", "2e-400000", "0", "1e-400000"), "too deep: its pixels lie about 1e-400002 apart"},
        {Window("-0.5", "-0.5", "0.3", "0.30000000000000000001"), "no width: X0 and X1 are the same number, -0.5"},
        {Window("-0.5", "-0.50000000000000000001", "0.3", "0.3"), "no height: Y0 and Y1 are the same number"},
        {Window(tooManyDigits.c_str(), "1", "0", "1"), "X0 carries 2001 significant digits"},
        {Window("1e200000000", "1", "0", "1"), "X0 '1e200000000' lies beyond any window"},
    };
    for (const auto& [fields, said] : cases) {
        const auto read = ReadDeepWindow(fields, {100, 100});
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << said;
        EXPECT_NE(std::get<std::string>(read).find(said), std::string::npos) << std::get<std::string>(read);
    }
    // The finest step drawn: 1e-300 wide at 1000 pixels.
    EXPECT_TRUE(std::holds_alternative<DeepWindow>(ReadDeepWindow(Window("0", "1e-300", "0", "1e-300"), {1000, 1000})));
}

TEST(DeepWindow, EachPixelLiesWhereTheEdgesAndItsNumberSay)
{
    const auto read = ReadDeepWindow(Window("-2", "1", "-1e-40", "3e-40"), {3, 4});
    ASSERT_TRUE(std::holds_alternative<DeepWindow>(read));
    const DeepWindow& window = std::get<DeepWindow>(read);
    BigReal cx, cy;
    const struct {
        uint32_t column, row;
        const char* x;
        const char* y;
    } pixels[] = {{0, 0, "-2", "3e-40"}, {1, 1, "-1", "2e-40"}, {2, 3, "0", "0"}, {3, 4, "1", "-1e-40"}};
    for (const auto& [column, row, x, y] : pixels) {
        PixelPoint(window, column, row, cx, cy);
        EXPECT_EQ(cx.Decimal(30), x);
        EXPECT_EQ(cy.Decimal(30), y);
    }
}

} // namespace
