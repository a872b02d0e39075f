// A deep Mandelbrot picture: one reference orbit for the whole window, every pixel a difference from it.
#include "fractal/deep/deep_picture.h"

#include "fractal/deep/exact_steps.h"
#include "fractal/rules/pixel_colors.h"
#include "fractal/rules/upper_bound.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

constexpr int kLargestScale = 990;
constexpr double kUnitRoundoff = 0x1p-53;

// (a − b) 2^scale in a double, and a bound of its error: the subtraction's, if it rounded, and the
// rounding to a double.
ScaledDifference ScaledDifferenceOf(const BigReal& a, const BigReal& b, int scale)
{
    BigReal difference(std::max(a.Bits(), b.Bits()) + 1200);
    const bool rounded = mpfr_sub(difference.get(), a.get(), b.get(), MPFR_RNDN) != 0;
    mpfr_mul_2si(difference.get(), difference.get(), scale, MPFR_RNDN);
    const double value = difference.ToDouble();
    UpperBound error = UpperBound(std::fabs(value)) * UpperBound(kUnitRoundoff);
    if (rounded)
        error = error + UpperBound(std::fabs(value)) * UpperBound(std::ldexp(1.0, -int(difference.Bits()) + 1));
    return {value, value, error.Value()};
}

// The reference's coordinate on an axis from a to b: their midpoint rounded to the fewest bits that
// keep it within an eighth of the extent of the midpoint. A point of few bits has an exact orbit where
// one exists (−2, i), which never ends as a midpoint's a little beside it would.
BigReal ReferenceCoordinate(const BigReal& a, const BigReal& b)
{
    BigReal middle(std::max(a.Bits(), b.Bits()) + 2), extent(53);
    mpfr_add(middle.get(), a.get(), b.get(), MPFR_RNDN);
    mpfr_div_2ui(middle.get(), middle.get(), 1, MPFR_RNDN);
    mpfr_sub(extent.get(), b.get(), a.get(), MPFR_RNDN);
    if (mpfr_zero_p(middle.get()) || mpfr_zero_p(extent.get()))
        return middle;
    const long bits = long(mpfr_get_exp(middle.get())) - long(mpfr_get_exp(extent.get())) + 4;
    mpfr_prec_round(middle.get(), std::clamp<long>(bits, 2, long(middle.Bits())), MPFR_RNDN);
    return middle;
}

// The power of two that brings the window's extent near 1, so that the differences of its pixels
// and their squares stay well within the doubles' range.
int ScaleOf(const DeepWindow& window)
{
    BigReal extent(53), other(53);
    mpfr_sub(extent.get(), window.x1.get(), window.x0.get(), MPFR_RNDN);
    mpfr_sub(other.get(), window.y1.get(), window.y0.get(), MPFR_RNDN);
    mpfr_abs(extent.get(), extent.get(), MPFR_RNDN);
    mpfr_abs(other.get(), other.get(), MPFR_RNDN);
    mpfr_max(extent.get(), extent.get(), other.get(), MPFR_RNDN);
    if (mpfr_zero_p(extent.get()))
        return 0;
    return int(std::clamp<long>(-long(mpfr_get_exp(extent.get())), 0, kLargestScale));
}

} // namespace

mpfr_prec_t DeepBits(const DeepWindow& window)
{
    return window.bits + 64;
}

DeepPicture::DeepPicture(const DeepWindow& window, bool bulk) : window_(window), scale_(ScaleOf(window))
{
    const auto start = std::chrono::steady_clock::now();
    orbit_ = ComputeReferenceOrbit(ReferenceCoordinate(window.x0, window.x1),
                                   ReferenceCoordinate(window.y0, window.y1), window.depth, DeepBits(window));
    referenceTime_ = std::chrono::steady_clock::now() - start;
    BigReal cx, cy;
    columns_.reserve(window.width);
    for (uint32_t column = 0; column < window.width; ++column) {
        PixelPoint(window, column, 0, cx, cy);
        columns_.push_back(ScaledDifferenceOf(cx, orbit_.cx, scale_));
    }
    rows_.reserve(window.height);
    for (uint32_t row = 0; row < window.height; ++row) {
        PixelPoint(window, 0, row, cx, cy);
        rows_.push_back(ScaledDifferenceOf(cy, orbit_.cy, scale_));
    }
    if (bulk) {
        // The largest |δc| of the picture: the largest real and imaginary parts with their errors.
        const auto largest = [](double largest, double part, double error) {
            return std::max(largest, (UpperBound(std::fabs(part)) + UpperBound(error)).Value());
        };
        double largestRe = 0.0, largestIm = 0.0;
        for (const ScaledDifference& x : columns_)
            largestRe = largest(largestRe, x.re, x.error);
        for (const ScaledDifference& y : rows_)
            largestIm = largest(largestIm, y.im, y.error);
        bulk_.emplace(orbit_.zr, orbit_.zi, orbit_.error, (UpperBound(largestRe) + UpperBound(largestIm)).Value(),
                      -scale_);
    }
}

uint32_t DeepPicture::PixelColor(uint32_t column, uint32_t row)
{
    const ScaledDifference& x = columns_[column];
    const ScaledDifference& y = rows_[row];
    const ScaledDifference dc{x.re, y.im, (UpperBound(x.error) + UpperBound(y.error)).Value()};
    const PerturbedSteps followed = FollowPerturbed(orbit_, scale_, dc, window_.depth, bulk_ ? &*bulk_ : nullptr);
    followedSteps_.fetch_add(followed.followed, std::memory_order_relaxed);
    bulkSteps_.fetch_add(followed.bulk, std::memory_order_relaxed);
    rebases_.fetch_add(followed.rebases, std::memory_order_relaxed);
    uint64_t steps = followed.steps;
    if (!followed.decided) {
        BigReal cx, cy;
        PixelPoint(window_, column, row, cx, cy);
        const ExactSteps exact = ExactMandelbrotSteps(cx, cy, window_.depth, DeepBits(window_));
        exactPixels_.fetch_add(1, std::memory_order_relaxed);
        exactSteps_.fetch_add(exact.steps, std::memory_order_relaxed);
        if (!exact.decided)
            undecided_.fetch_add(1, std::memory_order_relaxed);
        steps = exact.steps;
    }
    return MandelbrotColorAfter(steps, window_.adder);
}

void DeepPicture::DrawRows(uint32_t firstRow, uint32_t rowCount, uint32_t* colors, unsigned threads)
{
    std::atomic<uint32_t> nextRow{0};
    const auto work = [&] {
        for (uint32_t row; (row = nextRow.fetch_add(1)) < rowCount;) {
            uint32_t* line = colors + size_t(row) * window_.width;
            for (uint32_t column = 0; column < window_.width; ++column)
                line[column] = PixelColor(column, firstRow + row);
        }
    };
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < std::max(threads, 1u); ++t)
        helpers.emplace_back(work);
    work();
}

DeepCounts DeepPicture::Counts() const
{
    DeepCounts counts;
    counts.referenceSteps = orbit_.Last();
    counts.referenceTime = referenceTime_;
    counts.followedSteps = followedSteps_.load();
    counts.bulkSteps = bulkSteps_.load();
    counts.rebases = rebases_.load();
    counts.exactPixels = exactPixels_.load();
    counts.exactSteps = exactSteps_.load();
    counts.undecidedPixels = undecided_.load();
    return counts;
}
