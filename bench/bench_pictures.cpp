// The pictures the benchmarks draw, a window stand-in that times its event pumps, and step counting.
#include "bench_pictures.h"

#include "fractal/engine/usable_processors.h"
#include "fractal/fields/field_texts.h"
#include "fractal/kernels/rule_steps.h"
#include "fractal/frame/progressive_frame.h"

#include <algorithm>

namespace {

// Turns a view's field texts into a picture, draws it through the real frame while recording a
// clock reading at every event pump, and computes the same pixels with the reference rule for
// comparison. Pictures carry parameters without presets; SetupOf applies them to a copy.
// TimedHost::Draw brackets the pump times with the drawing's start and end, and StopLatency and
// LongestPumpGap read that shared list afterwards, so they describe the last drawing only. Colours
// run column by column in both ReferenceColors and SamePicture, which must agree on that order.
constexpr uint32_t kOpaque = 0xFF000000;
// As often as the window pumps while a block is computed.
constexpr auto kTimeBetweenPumps = std::chrono::milliseconds(10);

BenchPicture FromFields(View view, const MandelbrotFields& mandelbrot, const JuliaFields& julia,
                        const DragonFields& dragon)
{
    DrawParameters params;
    switch (view) {
    case View::Mandelbrot:
        ReadMandelbrotFields(mandelbrot, params);
        return {view, params, 500, 608};
    case View::Julia:
        ReadJuliaFields(julia, params);
        return {view, params, 600, 789};
    case View::Dragon:
        ReadDragonFields(dragon, params);
        return {view, params, 600, 600};
    }
    return {};
}

// Empty only when the pixel is still going after `limit` steps and the depth allows more. With
// `limit` equal to the depth the loop ends first, so a caller may then dereference the result
// unchecked.
template <View view>
std::optional<uint64_t> CountSteps(const DrawingSetup& setup, double x, double y, uint64_t limit)
{
    double zr, zi, cx, cy, sumsq = 0.0;
    RuleStart<view>(x, y, setup.params.p, setup.params.q, zr, zi, cx, cy);
    uint64_t steps = 0;
    for (; steps < setup.depth && sumsq < 4.0; ++steps) {
        if (steps == limit)
            return std::nullopt;
        double zr2, zi2;
        RuleStep<view>(zr, zi, zr2, zi2, cx, cy);
        sumsq = zr2 + zi2;
    }
    return steps;
}

} // namespace

BenchPicture StoredPicture(View view)
{
    return FromFields(view, {}, {}, {});
}

BenchPicture BigPicture(View view)
{
    // Doubling the size keeps the fields: the Mandelbrot picture goes from 500x608 to 1000x1216
    // pixels.
    BenchPicture picture = StoredPicture(view);
    picture.width *= 2;
    picture.height *= 2;
    return picture;
}

BenchPicture DeepPicture(View view)
{
    MandelbrotFields mandelbrot{"-2", "1.2", "-1.2", "1.2", "1"};
    JuliaFields julia{"-0.123", "0.745", "-1", "1"};
    DragonFields dragon;
    dragon.Daddered = "1";
    return FromFields(view, mandelbrot, julia, dragon);
}

DrawingSetup SetupOf(const BenchPicture& picture)
{
    DrawParameters params = picture.params;
    ApplyPresets(picture.view, params);
    return PrepareDrawing(picture.view, params, picture.width, picture.height);
}

// `kernel` is declared before `workers_`, so it is already chosen when the workers receive it; the
// bitmaps follow the order of the View values that index them.
TimedHost::TimedHost()
    : bitmaps_{MemoryTarget(500, 608), MemoryTarget(600, 789), MemoryTarget(600, 600)},
      workers_(UsableProcessors(), kernel)
{
}

double TimedHost::Draw(const BenchPicture& picture)
{
    MemoryTarget& bitmap = bitmaps_[size_t(picture.view)];
    // Done before the clock starts, so a change of size is not counted in the drawing's time.
    if (bitmap.Width() != picture.width || bitmap.Height() != picture.height)
        bitmap = MemoryTarget(picture.width, picture.height);
    DrawParameters params = picture.params;
    pumps_.clear();
    stopRequestedAt_.reset();
    pumps_.push_back(BenchClock::now());
    RunFrame(picture.view, params, stopRequested_, workers_, *this);
    pumps_.push_back(BenchClock::now());
    return std::chrono::duration<double>(pumps_.back() - pumps_.front()).count();
}

std::chrono::steady_clock::duration TimedHost::TimeBetweenPumps() const
{
    return kTimeBetweenPumps;
}

void TimedHost::PumpEvents()
{
    const auto now = BenchClock::now();
    pumps_.push_back(now);
    // The request is made once per drawing, at the first pump late enough: with 0.03 s and pumps
    // at 12, 24 and 36 ms, it comes at 36 ms.
    if (stopAfter_ && !stopRequestedAt_ &&
        std::chrono::duration<double>(now - pumps_.front()).count() >= *stopAfter_) {
        stopRequested_ = true;
        stopRequestedAt_ = now;
    }
}

std::optional<double> TimedHost::StopLatency() const
{
    if (!stopRequestedAt_)
        return std::nullopt;
    return std::chrono::duration<double>(pumps_.back() - *stopRequestedAt_).count();
}

// Start and end count as pumps, so a drawing that never pumped yields its whole duration.
double TimedHost::LongestPumpGap() const
{
    double longest = 0.0;
    for (size_t i = 1; i < pumps_.size(); ++i)
        longest = std::max(longest, std::chrono::duration<double>(pumps_[i] - pumps_[i - 1]).count());
    return longest;
}

double ReferenceColors(const DrawingSetup& setup, std::vector<uint32_t>& colors)
{
    colors.clear();
    const auto start = BenchClock::now();
    for (uint32_t column = 0; column < setup.width; ++column)
        for (uint32_t row = 0; row < setup.height; ++row)
            colors.push_back(ReferenceColor(setup, column, row));
    return SecondsSince(start);
}

bool SamePicture(const MemoryTarget& bitmap, const std::vector<uint32_t>& colors)
{
    size_t index = 0;
    // `colors` must hold at least width times height entries, as its size is not checked.
    for (uint32_t column = 0; column < bitmap.Width(); ++column)
        for (uint32_t row = 0; row < bitmap.Height(); ++row)
            if (bitmap.Pixel(column, row) != kOpaque + colors[index++])
                return false;
    return true;
}

std::optional<uint64_t> StepsAt(const DrawingSetup& setup, uint32_t column, uint32_t row, uint64_t limit)
{
    const double x = setup.columnX[column];
    const double y = setup.rowY[row];
    // Turns the run-time view into the template argument that CountSteps needs.
    return WithView(setup.view, [&](auto shown) { return CountSteps<decltype(shown)::value>(setup, x, y, limit); });
}

double SecondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// Sorts its own copy. Of 15 times it returns the eighth, of an even count the upper middle one;
// `values` must not be empty.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
