// Tests of exact decimals: reading, sums, halves, scaling with rounding, and their shortest texts.
#include "fractal/deep/exact_decimal.h"

#include <gtest/gtest.h>

namespace {

// A text that doesn't parse fails the test here but doesn't stop it: zero or whatever else a
// default ExactDecimal holds stands in, so the remaining cases still run.
ExactDecimal Exact(const char* text)
{
    const auto decimal = ExactDecimal::Parse(text);
    EXPECT_TRUE(decimal) << text;
    return decimal.value_or(ExactDecimal{});
}

TEST(ExactDecimal, ReadsAndWritesEveryDigitInTheShorterForm)
{
    const struct {
        const char* text;
        // The shorter of the plain and exponent forms: 1500 has four characters against five for
        // 1.5e3, while 1.25e-4 has seven against eight for 0.000125.
        const char* written;
    } cases[] = {
        {"-0.745464", "-0.745464"},  {"+1.50e3", "1500"},  {"0.000125", "1.25e-4"}, {"-0.0", "0"},
        {".5", "0.5"},               {"12e-2", "0.12"},   {"1e-400000", "1e-400000"},
        {"-1.40115518909205060052354909663", "-1.40115518909205060052354909663"},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(Exact(text).Text(), written) << text;
    // The last text is well formed but its exponent is out of range, unlike that of 1e-400000
    // above.
    for (const char* wrong : {"", "-", "1e", "0x10", "1.2.3", " 1", "inf", "nan", "1e-200000000"})
        EXPECT_FALSE(ExactDecimal::Parse(wrong)) << wrong;
}

TEST(ExactDecimal, AddsSubtractsAndHalvesWithoutRounding)
{
    // The operands' last digits lie 12 places apart, so the exact sum needs 42 significant digits.
    EXPECT_EQ((Exact("-1.40115518909205060052354909663") + Exact("5e-41")).Text(),
              "-1.40115518909205060052354909662999999999995");
    // Doubles would give -0.19999999999999998 here.
    EXPECT_EQ((Exact("0.1") - Exact("0.3")).Text(), "-0.2");
    EXPECT_EQ((Exact("1e-400000") - Exact("1e-400000")).Text(), "0");
    EXPECT_EQ(Exact("-3").Half().Half().Text(), "-0.75");
    EXPECT_EQ(Exact("1e-60").Half().Text(), "5e-61");
}

TEST(ExactDecimal, ScalesExactlyOrRoundsToNearestAtTheDigitsAsked)
{
    const struct {
        const char* value;
        uint64_t numerator, denominator;
        // Significant digits, not decimal places: 1e-60 · 720 / 1280 keeps all of 5.625e-61 at 17
        // digits.
        int digits;
        const char* scaled;
    } cases[] = {
        {"3", 608, 500, 10, "3.648"},        // exact in few digits
        {"1", 1, 3, 5, "0.33333"},           // rounded down
        {"2", 1, 3, 5, "0.66667"},           // rounded up
        {"-2", 1, 3, 5, "-0.66667"},         // away from zero, as the magnitude
        {"1", 1, 8, 2, "0.13"},              // 0.125: a tie goes away from zero
        {"0.999999", 1, 1, 3, "1"},          // rounding carries into a new digit
        {"1e-60", 720, 1280, 17, "5.625e-61"},
    };
    for (const auto& [value, numerator, denominator, digits, scaled] : cases)
        EXPECT_EQ(Exact(value).Scaled(numerator, denominator, digits).Text(), scaled)
            << value << " * " << numerator << " / " << denominator;
}

} // namespace
