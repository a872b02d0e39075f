// Tests of what the explorer's panel is told: the window tab's ten-character texts and whether they
// still draw the window, the commands' fields, and the dragon's constant of a point.
#include "renderer/serve/point_answer.h"
#include "renderer/serve/window_answer.h"

#include "fractal/fields/field_reading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The limit counts sign, point and exponent as well as digits, so 1/3 keeps eight decimals and
// -1/3 only seven. One decimal of 123456789.123 would already make eleven characters, so the whole
// fraction goes.
TEST(WindowAnswer, TabTextsAreTheNearestOfTenCharacters)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {-2.5, "-2.5"},
        {0.113030, "0.11303"},
        {-0.74546412345678, "-0.7454641"},
        {1.0 / 3, "0.33333333"},
        {-1.0 / 3, "-0.3333333"},
        {1.2345678901234e-9, "1.2346e-09"},
        {123456789.123, "123456789"},
    };
    for (const Case& c : cases) {
        const std::string text = TabFieldText(c.value);
        EXPECT_EQ(text, c.text) << c.value;
        EXPECT_LE(text.size(), kTabFieldLength);
        // The text must also read back as a number: the next test dereferences ParseReal's result
        // on such texts unchecked.
        EXPECT_TRUE(ParseReal(text)) << text;
    }
}

TEST(WindowAnswer, TabTextsFitWhileEachEdgeIsWithinHalfAPixelOfTheTabsPicture)
{
    struct Case {
        TileEdges window;
        bool fits;
    };
    // In the false case half a pixel is 2^-22 / 500 / 2, about 2.4e-10, while X0 = -1.30790710449
    // is cut to "-1.3079071", about 4.5e-9 away. The last window is narrow too, but its edges fit
    // in ten characters without rounding.
    const Case cases[] = {
        {EdgesOf({0, 0, 0}), true},
        {EdgesOf({10, 123, 456}), true},
        {EdgesOf({24, 5000000, 6000000}), false}, // a side of 2^-22: eight digits lose a pixel's place
        {{-0.745464, -0.745388, 0.112967, 0.113030}, true},
    };
    for (const Case& c : cases) {
        const TileEdges typed{*ParseReal(TabFieldText(c.window.X0)), *ParseReal(TabFieldText(c.window.X1)),
                              *ParseReal(TabFieldText(c.window.Y0)), *ParseReal(TabFieldText(c.window.Y1))};
        EXPECT_EQ(TabTextsFit(c.window, typed), c.fits) << c.window.X0 << " " << c.window.X1;
    }
    // Each edge in turn off by 0.4 of the tab's pixel (fits) and by 0.6 (does not).
    const TileEdges window{0.0, 1.0, 0.0, 1.0};
    for (double TileEdges::*edge : {&TileEdges::X0, &TileEdges::X1, &TileEdges::Y0, &TileEdges::Y1}) {
        // The window's sides are 1, so a pixel is 1/500 across and 1/608 down. The two must not be
        // mixed up: 0.6 of a Y pixel is 0.000987, which would pass as less than half an X pixel,
        // 0.001.
        const double pixel = edge == &TileEdges::X0 || edge == &TileEdges::X1 ? 1.0 / 500 : 1.0 / 608;
        for (const double off : {0.4, -0.4, 0.6, -0.6}) {
            // A fresh copy for every offset keeps the other three edges exact, so the result
            // depends on this edge alone.
            TileEdges typed = window;
            typed.*edge += off * pixel;
            EXPECT_EQ(TabTextsFit(window, typed), std::fabs(off) < 0.5) << off;
        }
    }
}

TEST(WindowAnswer, TheFilmZoomsFromTheWholeMapToTheWindow)
{
    // The window is 0.05 by 0.025, so a width of 400 gives 400x200, and the poster and the film
    // keep the same 2:1 shape. The frame count is left out of the text compared below.
    const std::string answer = WindowAnswer({-0.75, -0.7, 0.1, 0.125}, 300, 400);
    EXPECT_NE(answer.find("\"film\":\"kvirlamo-render mandelbrot X0=-2.5 X1=1.5 Y0=-1 Y1=1 adderEd=300 "
                          "--size 1280x640 --frames "),
              std::string::npos)
        << answer;
    EXPECT_NE(answer.find("--to X0=-0.75 --to X1=-0.7 --to Y0=0.1 --to Y1=0.125 -o zoom-%05d.png\""),
              std::string::npos)
        << answer;
    EXPECT_NE(answer.find("--size 400x200 -o mandelbrot.png"), std::string::npos) << answer;
    EXPECT_NE(answer.find("--size 8000x4000 -o poster.png"), std::string::npos) << answer;
}

TEST(PointAnswer, TheDragonsConstantIsConjugateWithARealPartOfAtLeastOne)
{
    const std::complex<double> points[] = {{0.25, 0}, {-0.8, 0.156}, {0.318623, 0.429799}, {-2, 0},
                                           {0.3, -0.5}, {1.5, 0},     {-0.123, 0.745}};
    for (const std::complex<double> c : points) {
        // Two values of lambda give the same c, and they add up to 2; the bound picks one. For c =
        // -2 they are 4 and -2, and 4 is wanted. For c = 1.5 both have a real part of exactly 1.
        const std::complex<double> lambda = DragonConstant(c);
        EXPECT_GE(lambda.real(), 1.0) << c;
        const std::complex<double> back = lambda / 2.0 - lambda * lambda / 4.0;
        EXPECT_NEAR(back.real(), c.real(), 1e-12) << c;
        EXPECT_NEAR(back.imag(), c.imag(), 1e-12) << c;
    }
}

} // namespace
