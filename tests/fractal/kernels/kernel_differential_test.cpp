// Every fast kernel against the scalar reference rules, pixel for pixel, over random and special
// parameter sets, odd picture sizes and cases where a point's iteration repeats.
#include "fractal/rules/counter_depth.h"
#include "fractal/engine/drawing_engine.h"
#include "fractal/engine/drawing_setup.h"
#include "fractal/engine/usable_processors.h"
#include "fractal/kernels/kernel_choice.h"
#include "tests/fractal/kernels/each_kernel.h"
#include "tests/fractal/kernels/interior_sweep.h"
#include "tests/fractal/kernels/kernel_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ParameterSet {
    View view;
    DrawParameters params;
    uint32_t width;
    uint32_t height;
};

std::string Describe(const ParameterSet& set)
{
    const DrawParameters& p = set.params;
    std::ostringstream text;
    text.precision(17);
    text << "view " << int(set.view) << " " << set.width << "x" << set.height << " x [" << p.xmin << ", "
         << p.xmax << "] y [" << p.ymin << ", " << p.ymax << "] p " << p.p << " q " << p.q << " n " << p.n
         << " adder " << p.adder;
    return text.str();
}

// A kernel's picture, every call of the kernel completed.
KernelPicture ComputedWithKernel(Kernel kernel, const DrawingSetup& setup, uint32_t runLength = kShortRun)
{
    KernelPicture picture = ComputeWithKernel(kernel, setup, runLength);
    EXPECT_TRUE(picture.completed);
    return picture;
}

// Compares the pictures and reports the first few differing pixels.
void ExpectSamePicture(const std::vector<uint32_t>& expected, const std::vector<uint32_t>& actual,
                       const ParameterSet& set)
{
    ASSERT_EQ(expected.size(), actual.size());
    int reported = 0;
    for (size_t i = 0; i < expected.size() && reported < 3; ++i)
        if (expected[i] != actual[i]) {
            ADD_FAILURE() << Describe(set) << ": pixel (" << i / set.height << ", " << i % set.height
                          << ") is " << actual[i] << ", the reference gives " << expected[i];
            ++reported;
        }
}

constexpr uint32_t kMaxCount = std::numeric_limits<uint32_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Parameter sets chosen by hand: the counter's special values, never-ending (capped) counters on a
// few pixels, and constants and windows that overflow to infinities and NaN.
std::vector<ParameterSet> SpecialSets()
{
    const DrawParameters wholeSet{-2.0, 1.2, -1.2, 1.2, 0.0, 0.0, kColorCount, 4384};
    const DrawParameters juliaWindow{-1.8, 1.8, -1.2, 1.2, 0.318623, 0.429799, 48, 1};
    const DrawParameters dragonWindow{-0.4, 1.4, -0.8, 0.8, 1.646009, 0.967049, kColorCount, 61699};
    auto with = [](DrawParameters params, uint32_t n, uint32_t adder) {
        params.n = n;
        params.adder = adder;
        return params;
    };
    auto withConstant = [](DrawParameters params, double p, double q) {
        params.p = p;
        params.q = q;
        return params;
    };
    // Mostly outside the set, with a few points that stay: cheap for the reference even when capped.
    const DrawParameters fewBounded{-2.3, 0.4, -1.3, 1.3, 0.0, 0.0, kColorCount, 0};
    return {
        {View::Mandelbrot, with(wholeSet, kColorCount, 16777215), 9, 7},
        {View::Mandelbrot, with(wholeSet, kColorCount, 16777214), 9, 7},
        {View::Mandelbrot, with(wholeSet, kColorCount, 4294967295u), 9, 7},
        {View::Mandelbrot, with(wholeSet, kColorCount, 0x80FFFFFF), 9, 7},
        {View::Mandelbrot, with(wholeSet, kColorCount, 0x80FFFFFE), 9, 7},
        {View::Mandelbrot, with(wholeSet, kColorCount, 8388607), 9, 7},
        {View::Mandelbrot, with(wholeSet, kColorCount, 8388608), 9, 7},
        {View::Mandelbrot, with(fewBounded, kColorCount, 0), 4, 3},
        {View::Mandelbrot, with(fewBounded, kColorCount, 1), 4, 3},
        {View::Mandelbrot, with(fewBounded, kColorCount, 16777216), 4, 3},
        {View::Mandelbrot, with(fewBounded, kColorCount, 33554430), 4, 3},
        {View::Mandelbrot, with(fewBounded, kColorCount, 25000000), 4, 3},
        {View::Mandelbrot, {1e300, 2e300, -1e300, 1e300, 0, 0, kColorCount, 1}, 5, 5},
        {View::Mandelbrot, {-kInf, kInf, -1.0, 1.0, 0, 0, kColorCount, 4384}, 5, 5},
        {View::Mandelbrot, {0.25, 0.25, 0.5, 0.5, 0, 0, kColorCount, 21042}, 3, 3},
        {View::Julia, with(juliaWindow, 0, 1), 9, 7},
        {View::Julia, with(juliaWindow, 0, 0), 9, 7},
        {View::Julia, with(juliaWindow, 48, 48), 9, 7},
        {View::Julia, with(juliaWindow, 48, 4000), 9, 7},
        {View::Julia, with(juliaWindow, 1000, 7), 9, 7},
        {View::Julia, with(juliaWindow, 1000, 4294967295u), 9, 7},
        {View::Julia, with(juliaWindow, 4294967295u, 2), 3, 2},
        {View::Julia, with(juliaWindow, 16777215, 0), 3, 2},
        {View::Julia, with(withConstant(juliaWindow, 1e300, 0.0), 4294967295u, 1), 9, 7},
        {View::Julia, with(withConstant(juliaWindow, 0.0, 1e300), 4294967295u, 1), 9, 7},
        {View::Julia, with(withConstant(juliaWindow, 1e155, -1e155), 500, 1), 9, 7},
        {View::Julia, with(withConstant(juliaWindow, kInf, 0.0), 500, 3), 9, 7},
        {View::Julia, with(withConstant(juliaWindow, std::nan(""), 0.0), 500, 3), 9, 7},
        // Depth 1 at whole coordinates, one full group: every last zr2 + zi2 is a whole number, so
        // that it times the colour count is an exact multiple of the count.
        {View::Julia, {0.0, 4.0, -4.0, 4.0, 0.318623, 0.429799, 1, 1}, 4, 8},
        {View::Dragon, {0.0, 4.0, -4.0, 4.0, 1.646009, 0.967049, kColorCount, 16777215}, 4, 8},
        // Depth 1 on wide windows: the last zr2 + zi2 of a bounded point is its start's, here far
        // beyond 4, and beyond 2^63 once multiplied by the colour count.
        {View::Julia, {-12.0, 12.0, -1.0, 1.0, 0.318623, 0.429799, 1, 1}, 9, 7},
        {View::Julia, {-1e10, 1e10, -1e10, 1e10, 0.318623, 0.429799, 1, 1}, 9, 7},
        {View::Dragon, {-12.0, 12.0, -1.0, 1.0, 1.646009, 0.967049, kColorCount, 16777215}, 9, 7},
        {View::Dragon, {-1e10, 1e10, -1e10, 1e10, 1.646009, 0.967049, kColorCount, 16777215}, 9, 7},
        {View::Dragon, with(dragonWindow, kColorCount, 16777215), 9, 7},
        {View::Dragon, with(dragonWindow, kColorCount, 4294967295u), 9, 7},
        {View::Dragon, with(dragonWindow, kColorCount, 0), 3, 2},
        {View::Dragon, with(withConstant(dragonWindow, 1e300, 1e300), kColorCount, 1), 9, 7},
        {View::Dragon, with(withConstant(dragonWindow, -1e200, 3.0), kColorCount, 30000), 9, 7},
    };
}

// Depths up to this many steps keep the reference quick on a small picture.
constexpr uint64_t kQuickDepth = 3000;

double RandomEdge(std::mt19937_64& random, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(random);
}

// Random windows (mirrored ones, tiny and huge steps), constants, counters and odd picture sizes,
// with depths the reference steps quickly.
std::vector<ParameterSet> RandomSets(int count)
{
    std::mt19937_64 random(20240313);
    auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(random); };
    std::vector<ParameterSet> sets;
    while (int(sets.size()) < count) {
        // Half of them tall enough for whole groups of pixels within one column.
        const uint32_t height = pick(0, 1) == 0 ? pick(1, 11) : pick(32, 70);
        ParameterSet set{View(pick(0, 2)), {}, pick(1, 13), height};
        DrawParameters& p = set.params;
        const double centreX = set.view == View::Dragon ? RandomEdge(random, -0.5, 1.5) : RandomEdge(random, -2.0, 1.0);
        const double centreY = RandomEdge(random, -1.2, 1.2);
        double halfWidth = 0.0;
        switch (pick(0, 4)) {
        case 0:
            halfWidth = std::ldexp(1.0, -int(pick(20, 50))); // tiny steps
            break;
        case 1:
            halfWidth = std::ldexp(1.0, int(pick(2, 1000))); // huge steps
            break;
        default:
            halfWidth = RandomEdge(random, 0.01, 2.0);
        }
        const double halfHeight = halfWidth * RandomEdge(random, 0.3, 3.0);
        p.xmin = centreX - halfWidth;
        p.xmax = centreX + halfWidth;
        p.ymin = centreY - halfHeight;
        p.ymax = centreY + halfHeight;
        if (pick(0, 3) == 0)
            std::swap(p.xmin, p.xmax);
        if (pick(0, 3) == 0)
            std::swap(p.ymin, p.ymax);
        switch (set.view) {
        case View::Mandelbrot:
            p.n = kColorCount;
            p.adder = pick(0, 4) == 0 ? pick(kColorCount, kMaxCount) : pick(kColorCount / 2000, kColorCount);
            break;
        case View::Julia:
            p.p = RandomEdge(random, -1.5, 1.0);
            p.q = RandomEdge(random, -1.0, 1.0);
            p.n = pick(0, 2000);
            p.adder = pick(0, 2) == 0 ? pick(0, 4000) : pick(1, 20);
            break;
        case View::Dragon:
            p.p = RandomEdge(random, -3.0, 3.0);
            p.q = RandomEdge(random, -3.0, 3.0);
            p.n = kColorCount;
            p.adder = pick(kColorCount / 2000, kMaxCount);
            break;
        }
        if (PrepareDrawing(set.view, p, 1, 1).depth <= kQuickDepth)
            sets.push_back(set);
    }
    return sets;
}

const std::vector<ParameterSet>& AllSets()
{
    static const std::vector<ParameterSet> sets = [] {
        std::vector<ParameterSet> all = SpecialSets();
        const std::vector<ParameterSet> random = RandomSets(300);
        all.insert(all.end(), random.begin(), random.end());
        return all;
    }();
    return sets;
}

// The reference picture of a set, computed once for all kernels.
const std::vector<uint32_t>& ReferenceOf(const std::vector<ParameterSet>& sets, size_t setIndex)
{
    static std::map<const ParameterSet*, std::vector<uint32_t>> pictures;
    const ParameterSet& set = sets[setIndex];
    auto [picture, added] = pictures.try_emplace(&set);
    if (added)
        picture->second = ReferencePicture(PrepareDrawing(set.view, set.params, set.width, set.height));
    return picture->second;
}

class EachKernel : public WithEachKernel {};

TEST_P(EachKernel, GivesTheReferenceColoursForEveryParameterSet)
{
    for (size_t i = 0; i < AllSets().size(); ++i) {
        const ParameterSet& set = AllSets()[i];
        const DrawingSetup setup = PrepareDrawing(set.view, set.params, set.width, set.height);
        for (uint32_t runLength : {kShortRun, kLongRun})
            ExpectSamePicture(ReferenceOf(AllSets(), i), ComputedWithKernel(GetParam(), setup, runLength).colors, set);
    }
}

TEST_P(EachKernel, GivesTheReferenceColoursThroughTheWorkersBlockByBlock)
{
    DrawingWorkers workers(UsableProcessors(), GetParam());
    for (size_t i = 0; i < AllSets().size(); i += 5) {
        const ParameterSet& set = AllSets()[i];
        DrawingEngine engine(PrepareDrawing(set.view, set.params, set.width, set.height), 4, workers);
        std::vector<uint32_t> picture;
        for (uint32_t block = 0; block < engine.BlockCount(); ++block) {
            const uint32_t* colors =
                engine.ComputeBlock(block, [] { return false; }, DrawingEngine::kNoPumpsWhileWaiting);
            ASSERT_NE(colors, nullptr);
            picture.insert(picture.end(), colors, colors + size_t(engine.ColumnCount(block)) * set.height);
        }
        ExpectSamePicture(ReferenceOf(AllSets(), i), picture, set);
    }
}

// Points whose iteration settles into an exact cycle well before the depth; several depths, so that
// the cycle is left at different places in it.
std::vector<ParameterSet> RepeatingSets()
{
    std::vector<ParameterSet> sets;
    for (const uint32_t adder : {168u, 171u, 173u}) // depths near 100000
        sets.push_back({View::Mandelbrot, {-0.6, 0.2, -0.4, 0.4, 0, 0, kColorCount, adder}, 12, 9});
    sets.push_back({View::Mandelbrot, {-1.2, -0.8, -0.1, 0.1, 0, 0, kColorCount, 170}, 12, 9}); // period 2
    sets.push_back({View::Mandelbrot, {-0.14, -0.1, 0.72, 0.76, 0, 0, kColorCount, 170}, 12, 9}); // period 3
    for (const uint32_t n : {100000u, 100001u, 100003u, 100006u}) {
        sets.push_back({View::Julia, {-0.6, 0.6, -0.4, 0.4, -1.0, 0.0, n, 1}, 12, 9}); // period 2
        sets.push_back({View::Julia, {-0.3, 0.3, -0.2, 0.2, -0.12, 0.75, n, 1}, 12, 9}); // period 3
    }
    for (const uint32_t adder : {168u, 169u})
        sets.push_back({View::Dragon, {0.3, 0.7, -0.2, 0.2, 2.5, 0.0, kColorCount, adder}, 12, 9});
    sets.push_back({View::Dragon, {0.3, 0.7, -0.2, 0.2, 3.2, 0.0, kColorCount, 167}, 12, 9}); // period 2
    return sets;
}

TEST_P(EachKernel, JumpsRepeatingPointsToTheColourOfTheirDepth)
{
    static const std::vector<ParameterSet> sets = RepeatingSets();
    for (size_t i = 0; i < sets.size(); ++i) {
        const ParameterSet& set = sets[i];
        const KernelPicture picture =
            ComputedWithKernel(GetParam(), PrepareDrawing(set.view, set.params, set.width, set.height));
        // In the Mandelbrot view the proof that a point never escapes may end it first (periods 1 and 2).
        EXPECT_GT(picture.cycledPixels + picture.provenPixels, 0u) << Describe(set);
        ExpectSamePicture(ReferenceOf(sets, i), picture.colors, set);
    }
}

// Interior pixels near the edges come out as the plain rule colours them, run to the depth, at several
// depths; and many of them were ended by the proof, so that this looks at it.
TEST_P(EachKernel, ColoursPixelsOnTheEdgesOfTheCardioidAndBulbAsThePlainRule)
{
    const SweepPlan plan{{1e-2, 1e-5}, {{21042, 48}, {1677, 24}, {168, 12}}};
    const SweepResult result = RunInteriorSweep(plan, GetParam());
    for (const std::string& fault : result.faults)
        ADD_FAILURE() << fault;
    EXPECT_GT(result.provenPixels, result.pixels / 5);
}

INSTANTIATE_TEST_SUITE_P(Kernels, EachKernel, testing::ValuesIn(kAllKernels), KernelTestName);

TEST(KernelChoice, NamesEachKernelAndReadsTheNameBack)
{
    for (const Kernel kernel : kAllKernels)
        EXPECT_EQ(KernelNamed(KernelName(kernel)), kernel);
    EXPECT_EQ(KernelNamed("sse4"), std::nullopt);
    EXPECT_EQ(KernelNamed("baseline"), BaselineKernel());
}

// The kernels each processor family has, the best of those every processor of the family has first.
TEST(KernelChoice, OffersTheKernelsOfThisProcessorFamilyOnly)
{
#if defined(__x86_64__)
    const std::vector<Kernel> familyKernels = {Kernel::Sse2, Kernel::Scalar, Kernel::Avx2, Kernel::Avx512};
#elif defined(__aarch64__)
    const std::vector<Kernel> familyKernels = {Kernel::Neon, Kernel::Scalar};
#else
    const std::vector<Kernel> familyKernels = {Kernel::Scalar};
#endif
    EXPECT_EQ(BaselineKernel(), familyKernels[0]);
    for (const Kernel kernel : kAllKernels) {
        const bool ofThisFamily = std::find(familyKernels.begin(), familyKernels.end(), kernel) != familyKernels.end();
        if (!ofThisFamily) {
            EXPECT_FALSE(KernelSupported(kernel)) << KernelName(kernel);
        }
    }
    EXPECT_TRUE(KernelSupported(Kernel::Scalar));
    EXPECT_TRUE(KernelSupported(BaselineKernel()));
}

TEST(KernelChoice, TheBestKernelIsOneThisProcessorRuns)
{
    EXPECT_TRUE(KernelSupported(BestKernel()));
}

} // namespace
