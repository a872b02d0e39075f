// The Mandelbrot window read exactly from its decimal texts.
#include "fractal/deep/deep_window.h"

#include "fractal/deep/exact_decimal.h"
#include "fractal/fields/field_reading.h"
#include "fractal/rules/counter_depth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Whether an axis whose edges read as a and b, cut into `pixels` steps, is too fine for doubles.
bool AxisTooFine(double a, double b, uint32_t pixels)
{
    const double step = std::fabs((b - a) / pixels);
    const double largest = std::max(std::fabs(a), std::fabs(b));
    if (!std::isfinite(step) || !std::isfinite(largest) || largest == 0.0)
        return false;
    // The gap above the edge of larger magnitude is the widest spacing of doubles on the axis: for
    // edges -0.75 and -0.5 it is the gap at 0.75, 2^-53. A step that clears it there clears it
    // nearer zero too.
    const double ulp = std::nextafter(largest, INFINITY) - largest;
    return step < kDeepStepUlps * ulp;
}

// The edge's text, or the fallback's where the text is no number (as the window reads it).
std::string EdgeText(const std::string& text, double fallback)
{
    return IsDecimalText(text) ? text : RealText(fallback);
}

struct Edges {
    std::array<std::string, 4> texts; // X0, X1, Y0, Y1
};

// Relies on the first four table entries being X0, X1, Y0, Y1 in this order, each read as a
// RealField: std::get throws for any other reading.
Edges EdgesOf(const MandelbrotFields& fields)
{
    const auto& table = kMandelbrotFieldTable;
    Edges edges;
    for (size_t i = 0; i < 4; ++i)
        edges.texts[i] = EdgeText(fields.*table[i].text, std::get<RealField>(table[i].reading).fallback);
    return edges;
}

// Whether two edges that read as the same double are different numbers.
bool DifferBeyondDoubles(const std::string& a, const std::string& b)
{
    // A text that does not parse counts as no difference, so such an axis does not ask for deep
    // drawing here.
    const auto exactA = ExactDecimal::Parse(a);
    const auto exactB = ExactDecimal::Parse(b);
    return exactA && exactB && !(*exactA == *exactB);
}

} // namespace

bool NeedsDeepDrawing(const MandelbrotFields& fields, PictureSize size)
{
    DrawParameters params;
    ReadMandelbrotFields(fields, params);
    const Edges edges = EdgesOf(fields);
    // Edges equal as doubles give a step of 0, which says nothing about the texts. The exact
    // comparison tells a window narrower than the doubles' spacing from one that is truly empty.
    if (params.xmin == params.xmax ? DifferBeyondDoubles(edges.texts[0], edges.texts[1])
                                   : AxisTooFine(params.xmin, params.xmax, size.width))
        return true;
    return params.ymin == params.ymax ? DifferBeyondDoubles(edges.texts[2], edges.texts[3])
                                      : AxisTooFine(params.ymin, params.ymax, size.height);
}

// Checks run from cheap to costly, and the first that fails returns its reason; the DeepWindow is
// filled only after all have passed.
std::variant<DeepWindow, std::string> ReadDeepWindow(const MandelbrotFields& fields, PictureSize size)
{
    const Edges edges = EdgesOf(fields);
    static constexpr const char* kNames[] = {"X0", "X1", "Y0", "Y1"};
    std::array<ExactDecimal, 4> exact;
    long largest = LONG_MIN; // decimal exponent of the largest edge
    int digits = 0;
    for (size_t i = 0; i < 4; ++i) {
        const std::string& text = edges.texts[i];
        const int carried = SignificantDigits(text);
        if (carried > kMostEdgeDigits)
            return std::string(kNames[i]) + " carries " + std::to_string(carried) +
                   " significant digits, and no picture needs more than " + std::to_string(kMostEdgeDigits);
        const auto decimal = ExactDecimal::Parse(text);
        if (!decimal)
            return std::string(kNames[i]) + " '" + text + "' lies beyond any window the renderer can draw";
        exact[i] = *decimal;
        digits = std::max(digits, carried);
        // An edge without significant digits has no leading digit to count from and leaves
        // `largest` alone.
        if (carried > 0)
            largest = std::max(largest, DecimalExponent(text));
    }
    const ExactDecimal width = exact[1] - exact[0];
    const ExactDecimal height = exact[3] - exact[2];
    // Compared exactly, so edges that differ only past a double's digits still make a window.
    if (width.IsZero())
        return std::string("the window has no width: X0 and X1 are the same number, ") + edges.texts[0];
    if (height.IsZero())
        return std::string("the window has no height: Y0 and Y1 are the same number, ") + edges.texts[2];

    // The finer of the two steps, to a few digits: enough to tell how deep the window is.
    const auto stepOf = [](const ExactDecimal& side, uint32_t pixels) {
        const std::string text = side.Scaled(1, pixels, 6).Text();
        return std::fabs(BigReal::FromDecimal(text, 64)->ToDouble());
    };
    // Taken from the decimal text, so the message can still name the spacing where the step is too
    // small for a double.
    const long stepExponent = std::min(DecimalExponent(width.Scaled(1, size.width, 6).Text()),
                                       DecimalExponent(height.Scaled(1, size.height, 6).Text()));
    const double step = std::min(stepOf(width, size.width), stepOf(height, size.height));
    if (stepExponent < -330 || step < kDeepestStep)
        return "the window is too deep: its pixels lie about 1e" + std::to_string(stepExponent) +
               " apart, and the finest step the renderer draws is about 3.5e-306";

    DeepWindow window;
    window.width = size.width;
    window.height = size.height;
    DrawParameters params;
    ReadMandelbrotFields(fields, params);
    window.adder = params.adder;
    window.depth = MandelbrotDepth(params.adder);
    // From the largest edge's first digit down to 2^-64 of a step, and every digit the texts carry.
    const long span = std::max(0L, largest - stepExponent + 1);
    // With largest = 0, stepExponent = -60 and at most 61 digits, span is 61: 61 * 3.3220 = 202.6,
    // rounded up to 203, plus 64 gives 267 bits. The factor lies just above log2(10), and shallow
    // windows still get 128.
    window.bits = std::max<mpfr_prec_t>(128, mpfr_prec_t(std::ceil(std::max<long>(span, digits) * 3.3220)) + 64);
    BigReal* targets[] = {&window.x0, &window.x1, &window.y0, &window.y1};
    mpq_class* fractions[] = {&window.exactX0, &window.exactX1, &window.exactY0, &window.exactY1};
    // The rounded edges and the exact fractions are kept side by side: pixel points come from the
    // fractions, so the edges' rounding never enters them.
    for (size_t i = 0; i < 4; ++i) {
        *targets[i] = *BigReal::FromDecimal(edges.texts[i], window.bits);
        *fractions[i] = exact[i].Fraction();
    }
    return window;
}

// Column 0 lies on X0 and row 0 on Y1, with rows running down towards Y0. The far edges are not
// reached: from X0 = -2 to X1 = 1 in 3 columns, the last lies at 0.
ExactPoint ExactPixelPoint(const DeepWindow& window, uint32_t column, uint32_t row)
{
    return {window.exactX0 + (window.exactX1 - window.exactX0) * column / window.width,
            window.exactY1 - (window.exactY1 - window.exactY0) * row / window.height};
}

// Replaces cx and cy with numbers of `bits` bits. mpfr_set_q returns 0 when nothing was rounded,
// so each flag is true where that coordinate is exact.
PointExactness RoundedPoint(const ExactPoint& point, mpfr_prec_t bits, BigReal& cx, BigReal& cy)
{
    cx = BigReal(bits);
    cy = BigReal(bits);
    return {mpfr_set_q(cx.get(), point.x.get_mpq_t(), MPFR_RNDN) == 0,
            mpfr_set_q(cy.get(), point.y.get_mpq_t(), MPFR_RNDN) == 0};
}

// Each coordinate is rounded once, from its exact value, so no error builds up across the picture.
// x depends on the column alone and y on the row alone, which lets DeepPicture tabulate the two
// axes separately.
PointExactness PixelPoint(const DeepWindow& window, uint32_t column, uint32_t row, BigReal& cx, BigReal& cy)
{
    return RoundedPoint(ExactPixelPoint(window, column, row), window.bits, cx, cy);
}
