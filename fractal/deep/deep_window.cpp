// The Mandelbrot window read exactly from its decimal texts.
#include "fractal/deep/deep_window.h"

#include "fractal/fields/field_reading.h"
#include "fractal/rules/counter_depth.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether an axis whose edges are a and b, cut into `pixels` steps, is too fine for doubles.
bool AxisTooFine(double a, double b, uint32_t pixels)
{
    const double step = std::fabs((b - a) / pixels);
    const double largest = std::max(std::fabs(a), std::fabs(b));
    if (!std::isfinite(step) || largest == 0.0)
        return false;
    const double ulp = std::nextafter(largest, INFINITY) - largest;
    return step < kDeepStepUlps * ulp;
}

} // namespace

bool NeedsDeepDrawing(const DrawParameters& params, PictureSize size)
{
    return AxisTooFine(params.xmin, params.xmax, size.width) || AxisTooFine(params.ymin, params.ymax, size.height);
}

std::variant<DeepWindow, std::string> ReadDeepWindow(const MandelbrotFields& fields, PictureSize size)
{
    DrawParameters params;
    ReadMandelbrotFields(fields, params);
    DeepWindow window;
    window.width = size.width;
    window.height = size.height;
    window.adder = params.adder;
    window.depth = MandelbrotDepth(params.adder);
    // Enough bits for the largest edge's magnitude down to 2^-64 of the finest step, and for every
    // digit the texts carry.
    long digits = 0;
    long finest = 0;
    for (const std::string* text : {&fields.X0, &fields.X1, &fields.Y0, &fields.Y1}) {
        digits = std::max<long>(digits, SignificantDigits(*text));
        finest = std::min(finest, DecimalExponent(*text) - SignificantDigits(*text));
    }
    window.bits = std::max<mpfr_prec_t>(128, mpfr_prec_t(std::ceil((digits + 2) * 3.33)) + 64);
    const auto read = [&](const std::string& text, BigReal& value) {
        auto exact = BigReal::FromDecimal(text, window.bits);
        if (exact)
            value = std::move(*exact);
        return exact.has_value();
    };
    (void)finest;
    if (!read(fields.X0, window.x0) || !read(fields.X1, window.x1) || !read(fields.Y0, window.y0) ||
        !read(fields.Y1, window.y1))
        return std::string("the edges X0, X1, Y0 and Y1 of a deep window must be decimal numbers");
    return window;
}

void PixelPoint(const DeepWindow& window, uint32_t column, uint32_t row, BigReal& cx, BigReal& cy)
{
    BigReal step(window.bits + 64);
    cx = BigReal(window.bits);
    cy = BigReal(window.bits);
    mpfr_sub(step.get(), window.x1.get(), window.x0.get(), MPFR_RNDN);
    mpfr_mul_ui(step.get(), step.get(), column, MPFR_RNDN);
    mpfr_div_ui(step.get(), step.get(), window.width, MPFR_RNDN);
    mpfr_add(cx.get(), window.x0.get(), step.get(), MPFR_RNDN);
    mpfr_sub(step.get(), window.y1.get(), window.y0.get(), MPFR_RNDN);
    mpfr_mul_ui(step.get(), step.get(), row, MPFR_RNDN);
    mpfr_div_ui(step.get(), step.get(), window.height, MPFR_RNDN);
    mpfr_sub(cy.get(), window.y1.get(), step.get(), MPFR_RNDN);
}
