// A zoom of the Mandelbrot window past the doubles, worked out in many bits.
#include "exact_zoom.h"

#include "fractal/deep/exact_decimal.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <iterator>
#include <cmath>

namespace {

// This order is shared by EdgeTexts, from_, to_ and the result of Edges: axis a has its low edge
// at 2a and its high edge at 2a + 1. Changing it in one place breaks the others.
constexpr const char* kEdgeNames[] = {"X0", "X1", "Y0", "Y1"};
// Digits below a frame's width (height) that its edges keep: a millionth of a pixel at a million pixels.
constexpr long kDigitsBelowSize = 12;

std::array<std::string, 4> EdgeTexts(const MandelbrotFields& fields)
{
    return {fields.X0, fields.X1, fields.Y0, fields.Y1};
}

// The power of ten of the value's first digit; LONG_MIN for zero.
long PowerOfTen(const BigReal& value)
{
    // The logarithm of zero is minus infinity, which no long can hold, so callers test for
    // LONG_MIN before they calculate with the result.
    if (mpfr_zero_p(value.get()))
        return LONG_MIN;
    BigReal magnitude(64);
    mpfr_abs(magnitude.get(), value.get(), MPFR_RNDN);
    mpfr_log10(magnitude.get(), magnitude.get(), MPFR_RNDN);
    // Only the logarithm becomes a double, so values far below the smallest double still work:
    // 1e-400 gives about -400. For 0.00025 the logarithm is about -3.6 and the floor gives -4.
    return long(std::floor(mpfr_get_d(magnitude.get(), MPFR_RNDN)));
}

} // namespace

std::variant<ExactZoom, std::string> ExactZoom::Make(const MandelbrotFields& first, const MandelbrotFields& last,
                                                      uint32_t frames)
{
    const auto firstTexts = EdgeTexts(first);
    const auto lastTexts = EdgeTexts(last);
    // Bits from the largest edge's first digit to well below the smaller window's size.
    long largest = 0;
    // Both start at 0, so largest is never negative, finest is never positive, and their
    // difference below cannot be negative.
    long finest = 0;
    for (const auto* texts : {&firstTexts, &lastTexts})
        for (size_t i = 0; i < 4; ++i) {
            // All eight texts are checked here before any of them is parsed or measured.
            if (!IsDecimalText((*texts)[i]))
                return std::string(kEdgeNames[i]) + " " + (*texts)[i] + " is no decimal number";
            largest = std::max(largest, DecimalExponent((*texts)[i]));
        }
    for (const auto* texts : {&firstTexts, &lastTexts})
        for (size_t axis = 0; axis < 2; ++axis) {
            const auto low = ExactDecimal::Parse((*texts)[2 * axis]);
            const auto high = ExactDecimal::Parse((*texts)[2 * axis + 1]);
            if (!low || !high)
                return std::string("the edges ") + (*texts)[2 * axis] + " and " + (*texts)[2 * axis + 1] +
                       " lie beyond any window the renderer can draw";
            // The size is taken in exact decimals because the bits needed to subtract without
            // losing digits are only known once the size is.
            const ExactDecimal size = *high - *low;
            // A window of no size has no first digit, so it asks for no extra precision.
            finest = std::min(finest, size.IsZero() ? 0 : DecimalExponent(size.Text()));
        }
    ExactZoom zoom;
    zoom.frames_ = frames;
    // 3.3220 is just above the bits in a decimal digit. With largest 0 and finest -30, 54 digits
    // are wanted: 179.4 rounds up to 180 bits, and 64 spare ones make 244.
    zoom.bits_ = mpfr_prec_t(std::ceil(double(largest - finest + 2 * kDigitsBelowSize) * 3.3220)) + 64;
    for (size_t i = 0; i < 4; ++i) {
        zoom.from_[i] = *BigReal::FromDecimal(firstTexts[i], zoom.bits_);
        zoom.to_[i] = *BigReal::FromDecimal(lastTexts[i], zoom.bits_);
    }
    static constexpr const char* kSizes[] = {"width", "height"};
    for (size_t axis = 0; axis < 2; ++axis) {
        BigReal fromSize(zoom.bits_), toSize(zoom.bits_);
        mpfr_sub(fromSize.get(), zoom.from_[2 * axis + 1].get(), zoom.from_[2 * axis].get(), MPFR_RNDN);
        mpfr_sub(toSize.get(), zoom.to_[2 * axis + 1].get(), zoom.to_[2 * axis].get(), MPFR_RNDN);
        BigReal& logRatio = zoom.logRatio_[axis];
        // Set before the equality test, since an axis that keeps its size skips the rest and keeps
        // this value. Edges takes a zero here as the mark of a pan.
        logRatio = BigReal(zoom.bits_);
        // This also catches a size of zero at both ends, which the division would turn into no
        // number.
        if (mpfr_equal_p(fromSize.get(), toSize.get()))
            continue; // a pan, or an axis that stays
        mpfr_div(logRatio.get(), toSize.get(), fromSize.get(), MPFR_RNDN);
        // From a width of 4, a last width of 0 gives ratio 0 and one of -2 gives -0.5; from 0 to 4
        // it is infinite. All three are refused. Two mirrored windows have a positive ratio and
        // pass.
        if (mpfr_sgn(logRatio.get()) <= 0 || !mpfr_number_p(logRatio.get()))
            return std::string("cannot zoom from ") + kEdgeNames[2 * axis] + "=" + firstTexts[2 * axis] + " " +
                   kEdgeNames[2 * axis + 1] + "=" + firstTexts[2 * axis + 1] + " to " + kEdgeNames[2 * axis] + "=" +
                   lastTexts[2 * axis] + " " + kEdgeNames[2 * axis + 1] + "=" + lastTexts[2 * axis + 1] + ": the " +
                   kSizes[axis] + " would change by a ratio of " + logRatio.Decimal(6) +
                   ", and a zoom needs a finite ratio above 0";
        mpfr_log(logRatio.get(), logRatio.get(), MPFR_RNDN);
    }
    return zoom;
}

size_t ExactZoom::EdgeIndex(std::string_view name)
{
    // The string_view compares the characters, not the pointers. The name must be one of the four:
    // without asserts any other gives 4, one past the end of the array that Edges returns.
    const auto found = std::ranges::find_if(kEdgeNames, [&](const char* edge) { return name == edge; });
    assert(found != std::end(kEdgeNames));
    return size_t(found - std::begin(kEdgeNames));
}

std::array<std::string, 4> ExactZoom::Edges(uint32_t index) const
{
    std::array<std::string, 4> texts;
    for (size_t axis = 0; axis < 2; ++axis) {
        // The weight (1 - r^t) / (1 - r) of the far end, t = index / (frames - 1); t itself for a pan.
        BigReal weight(bits_), scaled(bits_), whole(bits_);
        const BigReal& logRatio = logRatio_[axis];
        // A log ratio of zero would make the other branch divide zero by zero.
        if (mpfr_zero_p(logRatio.get())) {
            mpfr_set_ui(weight.get(), index, MPFR_RNDN);
            mpfr_div_ui(weight.get(), weight.get(), frames_ - 1, MPFR_RNDN);
        } else {
            mpfr_mul_ui(scaled.get(), logRatio.get(), index, MPFR_RNDN);
            mpfr_div_ui(scaled.get(), scaled.get(), frames_ - 1, MPFR_RNDN);
            // expm1 keeps the digits that exp minus 1 would lose for a ratio near 1; the two minus
            // signs cancel. From width 1 to 0.01 over three frames, frame 1 has weight 0.9 / 0.99,
            // about 0.909, and so width 0.1.
            mpfr_expm1(weight.get(), scaled.get(), MPFR_RNDN);
            mpfr_expm1(whole.get(), logRatio.get(), MPFR_RNDN);
            mpfr_div(weight.get(), weight.get(), whole.get(), MPFR_RNDN);
        }
        std::array<BigReal, 2> edges{BigReal(bits_), BigReal(bits_)};
        // Both edges take the same weight; that is what makes their distance follow the constant
        // ratio.
        for (size_t side = 0; side < 2; ++side) {
            const size_t i = 2 * axis + side;
            mpfr_sub(edges[side].get(), to_[i].get(), from_[i].get(), MPFR_RNDN);
            mpfr_mul(edges[side].get(), edges[side].get(), weight.get(), MPFR_RNDN);
            mpfr_add(edges[side].get(), edges[side].get(), from_[i].get(), MPFR_RNDN);
        }
        BigReal size(bits_);
        mpfr_sub(size.get(), edges[1].get(), edges[0].get(), MPFR_RNDN);
        const long sizePower = PowerOfTen(size);
        for (size_t side = 0; side < 2; ++side) {
            const long edgePower = PowerOfTen(edges[side]);
            // An edge of -0.75 (power -1) in a frame 3e-20 wide (power -20) gets 19 + 12 = 31
            // digits. An edge tiny beside the size would come out below 1 and gets one digit. Both
            // LONG_MIN cases are sorted out first, as subtracting that value could overflow.
            const long digits = edgePower == LONG_MIN ? 1
                                : sizePower == LONG_MIN ? 17
                                                        : std::max(1L, edgePower - sizePower + kDigitsBelowSize);
            texts[2 * axis + side] = edges[side].Decimal(int(digits));
        }
    }
    return texts;
}
