// The coordinates a drawing fixes at its start, against values worked out apart from the drawing's code.
#include "fractal/engine/drawing_setup.h"
#include "fractal/fields/field_texts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

// Bit for bit, so that a difference in the last bit shows.
void ExpectSameBits(double actual, double expected, const char* what)
{
    EXPECT_EQ(std::bit_cast<uint64_t>(actual), std::bit_cast<uint64_t>(expected))
        << what << ": " << std::hexfloat << actual << " against " << expected;
}

DrawingSetup StoredMandelbrot()
{
    DrawParameters params;
    ReadMandelbrotFields({}, params);
    ApplyPresets(View::Mandelbrot, params);
    return PrepareDrawing(View::Mandelbrot, params, 500, 608);
}

// The Mandelbrot view grows x by dx column by column and takes dy off row by row. For the stored
// fields the far edges then differ in their last bits from xmin + 499 dx and ymax - 607 dy
// (-0x1.7da3840f54edep-1 and 0x1.ceb697f90a154p-4).
TEST(DrawingSetup, MandelbrotCoordinatesAreAccumulatedFromTheTopLeftCorner)
{
    const DrawingSetup setup = StoredMandelbrot();
    ExpectSameBits(setup.columnX.front(), -0.745464, "left column");
    ExpectSameBits(setup.rowY.front(), 0.113030, "top row");
    ExpectSameBits(setup.columnX.back(), -0x1.7da3840f54e52p-1, "right column, after 499 additions of dx");
    ExpectSameBits(setup.rowY.back(), 0x1.ceb697f90a17ap-4, "bottom row, after 607 subtractions of dy");
}

// The Julia views work each coordinate out from its column and row.
TEST(DrawingSetup, JuliaCoordinatesAreMultipliedOutFromTheColumnAndRow)
{
    DrawParameters params;
    ApplyPresets(View::Julia, params);
    const DrawingSetup setup = PrepareDrawing(View::Julia, params, 600, 789);
    ExpectSameBits(setup.columnX.front(), -1.8, "left column");
    ExpectSameBits(setup.rowY.front(), 1.2, "top row");
    ExpectSameBits(setup.columnX.back(), -1.8 + 599.0 * (3.6 / 600.0), "right column");
    ExpectSameBits(setup.rowY.back(), 1.2 - 788.0 * (2.4 / 789.0), "bottom row");
}

} // namespace
