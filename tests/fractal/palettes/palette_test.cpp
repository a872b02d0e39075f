// The palettes: reading a choice, the gradient table, and a counter's colour.
#include "fractal/palettes/palette.h"

#include "fractal/fields/views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>

namespace {

// Checks how a palette text becomes a choice, whether the gradients are well formed, and which
// colour a counter gets. GradientOf gives the tests a table entry by name. The colour tests first
// pin GradientColorAt to worked values, then use it as the yardstick for PaletteColors, so a fault
// in the interpolation shows up in the fire test and not in those that compare against it.
const Gradient& GradientOf(std::string_view name)
{
    // The search result is dereferenced without a check for the end, so the name must be one that
    // the table holds.
    return *std::ranges::find(Gradients(), name, &Gradient::name);
}

TEST(PaletteChoice, ReadsANameWithItsOwnOrAGivenPeriodAndNamesWhatIsWrong)
{
    struct Case {
        std::string text;
        std::optional<PaletteChoice> choice; // none: refused, with a reason naming the fault
        std::string reasonHolds;
    };
    const Case cases[] = {
        {"ultra", PaletteChoice{"ultra", 64}, ""},
        {"viridis:7", PaletteChoice{"viridis", 7}, ""},
        {"fire:1", PaletteChoice{"fire", 1}, ""},
        {"magma:65536", PaletteChoice{"magma", 65536}, ""},
        {"nope", std::nullopt, "no palette is named 'nope': the palettes are ultra, viridis"},
        {"", std::nullopt, "no palette is named ''"},
        {"Ultra", std::nullopt, "no palette is named 'Ultra'"},
        {"ultra:0", std::nullopt, "from 1 to 65536"},
        {"ultra:65537", std::nullopt, "from 1 to 65536"},
        {"ultra:", std::nullopt, "period '' is not"},
        {"ultra:+5", std::nullopt, "period '+5' is not"},
        {"ultra:5x", std::nullopt, "period '5x' is not"},
        {"ultra: 5", std::nullopt, "period ' 5' is not"},
        {"ultra:99999999999", std::nullopt, "from 1 to 65536"},
    };
    for (const Case& c : cases) {
        const auto read = ParsePaletteChoice(c.text);
        if (c.choice) {
            // The message reads the string alternative, which would throw for a good choice; gtest
            // evaluates it only when the assertion fails, and then the variant does hold the
            // reason.
            ASSERT_TRUE(std::holds_alternative<PaletteChoice>(read)) << c.text << ": " << std::get<std::string>(read);
            EXPECT_EQ(std::get<PaletteChoice>(read), *c.choice) << c.text;
            // Writing a choice out and reading it back must give the same choice, also where the
            // text left the period to the palette, as "ultra" does.
            EXPECT_EQ(ParsePaletteChoice(PaletteText(*c.choice)), read) << c.text;
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.text;
            EXPECT_NE(std::get<std::string>(read).find(c.reasonHolds), std::string::npos)
                << c.text << ": " << std::get<std::string>(read);
        }
    }
}

TEST(GradientTable, EachGradientRunsFromStartToEndAndEachLoopClosesOnItsFirstColour)
{
    ASSERT_GE(Gradients().size(), 4u);
    for (const Gradient& gradient : Gradients()) {
        const auto stops = gradient.stops;
        ASSERT_GE(stops.size(), 2u) << gradient.name;
        EXPECT_EQ(stops.front().at, 0u) << gradient.name;
        EXPECT_EQ(stops.back().at, kGradientSpan) << gradient.name;
        // Comparing with >= finds equal neighbours as well as descending ones, so the places must
        // rise strictly.
        EXPECT_TRUE(std::ranges::adjacent_find(stops, [](auto a, auto b) { return a.at >= b.at; }) == stops.end())
            << gradient.name;
        // A gradient run there and back returns to its start by itself, so its two ends may
        // differ; one that only runs forward would jump where the period repeats.
        if (!gradient.thereAndBack) {
            EXPECT_EQ(stops.front().color, stops.back().color) << gradient.name;
        }
        EXPECT_TRUE(gradient.defaultPeriod >= 1 && gradient.defaultPeriod <= kLongestPalettePeriod) << gradient.name;
    }
}

TEST(GradientColorAt, GivesTheStopsAtTheirPlacesAndRoundsBetweenThemHalfUp)
{
    const Gradient& fire = GradientOf("fire"); // 0x0B0000 at 0, 0xFF0000 at 3651, 0xFFFF00 at 7460, white at 1
    struct Case {
        // The place is a fraction of two integers, so that points between the table's units can be
        // asked for exactly: 11111/20000 is 5555.5 of 10000, the middle between 3651 and 7460.
        uint64_t numerator, denominator;
        uint32_t color;
    };
    const Case cases[] = {
        {0, 1, 0x0B0000},
        {1, 1, 0xFFFFFF},
        {3651, 10000, 0xFF0000},
        {7460, 10000, 0xFFFF00},
        // Halfway between red and yellow: green 127.5 rounds up.
        {3651 + 7460, 20000, 0xFF8000},
        // A quarter of the way from yellow to white: blue 63.75.
        {7460 * 3 + 10000, 40000, 0xFFFF40},
        // 0.1 of the way: red 11 + 244 * 1000 / 3651 = 77.83.
        {1000, 10000, 0x4E0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GradientColorAt(fire, c.numerator, c.denominator), c.color) << c.numerator << "/" << c.denominator;
}

TEST(PaletteColors, MapsTheStepCountCyclicallyAndPaintsTheCeilingBlack)
{
    const PaletteChoice ultra{"ultra", 5};
    const Gradient& gradient = GradientOf("ultra");
    const uint32_t adder = 21042;
    const PaletteColors colors(ultra, adder);
    // Twelve steps pass the period of 5 twice, so steps 2, 7 and 12 - 5 = 7 share the colour at
    // 2/5.
    for (uint32_t steps = 0; steps < 12; ++steps)
        EXPECT_EQ(colors(steps * adder), GradientColorAt(gradient, steps % 5, 5)) << steps;
    // A counter between two multiples (which no adder-stepped counter is) takes the lower step.
    EXPECT_EQ(colors(3 * adder + 7), colors(3 * adder));
    // The stored window's interior: 797 steps, counter 16770474 = 16777215 - 21042 or more.
    EXPECT_EQ(colors(797 * adder), kInteriorColor);
    EXPECT_EQ(colors(kColorCount - adder), kInteriorColor);
    EXPECT_NE(colors(kColorCount - adder - 1), kInteriorColor);

    // With an adder of 1 the counter is the step count. Over a period of 4 the gradient is read at
    // 0, 1/2, 1 and 1/2, so step 2 reaches the last stop and steps 1 and 3 agree.
    const PaletteChoice magma{"magma", 4};
    const PaletteColors thereAndBack(magma, 1);
    const Gradient& magmaGradient = GradientOf("magma");
    EXPECT_EQ(thereAndBack(0), magmaGradient.stops.front().color);
    EXPECT_EQ(thereAndBack(2), magmaGradient.stops.back().color);
    EXPECT_EQ(thereAndBack(1), thereAndBack(3));
    EXPECT_EQ(thereAndBack(1), GradientColorAt(magmaGradient, 1, 2));
}

TEST(PaletteColors, TakesTheCounterItselfWhereTheAdderCountsNoSteps)
{
    const PaletteChoice viridis{"viridis", 9};
    const Gradient& gradient = GradientOf("viridis");
    // With these adders there is no interior colour either: even the counter kColorCount - 1 gets
    // a gradient colour. For period 9 the counters 1 and 8 both read place 2/9, from min(2, 16)
    // and min(16, 2).
    for (const uint32_t adder : {0u, kColorCount, kColorCount + 1, 0xFFFFFFFFu}) {
        const PaletteColors colors(viridis, adder);
        for (const uint32_t counter : {0u, 1u, 8u, 1000u, kColorCount - 1})
            EXPECT_EQ(colors(counter),
                      GradientColorAt(gradient, std::min(2 * (counter % 9), 2 * (9 - counter % 9)), 9))
                << "adder " << adder << ", counter " << counter;
    }
}

} // namespace
