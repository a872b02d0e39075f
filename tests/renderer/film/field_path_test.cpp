// Tests of a film's path of fields: the zoom, the pan, the morph, the counts, the texts and the faults.
#include "renderer/film/field_path.h"

#include "fractal/deep/big_real.h"
#include "fractal/fields/field_reading.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace {

const MandelbrotFields kWholeSet{"-2", "1.2", "-1.2", "1.2", "21042"};
const MandelbrotFields kStoredWindow{};
const PictureSize kFilmSize{1280, 720};

FieldPath PathOf(const ViewFields& first, const ViewFields& last, uint32_t frames)
{
    auto path = FieldPath::Make(first, last, frames, kFilmSize);
    if (const auto* reason = std::get_if<std::string>(&path))
        ADD_FAILURE() << *reason;
    return std::get<FieldPath>(std::move(path));
}

std::string FaultOf(const ViewFields& first, const ViewFields& last, uint32_t frames)
{
    const auto path = FieldPath::Make(first, last, frames, kFilmSize);
    const auto* reason = std::get_if<std::string>(&path);
    return reason ? *reason : "(no fault)";
}

DrawParameters Read(const ViewFields& fields)
{
    DrawParameters params;
    ReadViewFields(fields, params);
    return params;
}

std::vector<DrawParameters> ValuesAlong(const FieldPath& path)
{
    std::vector<DrawParameters> values;
    for (uint32_t frame = 0; frame < path.FrameCount(); ++frame)
        values.push_back(Read(path.Frame(frame)));
    return values;
}

TEST(FieldPath, TheFirstAndLastFramesHaveTheTextsGiven)
{
    const JuliaFields first{" 0.3", "0.4", "48", "01"};
    const JuliaFields last{"-0.8", "0.156", "0x40", "01"};
    const FieldPath path = PathOf(first, last, 5);
    EXPECT_EQ(path.FrameCount(), 5u);
    const auto start = std::get<JuliaFields>(path.Frame(0));
    const auto end = std::get<JuliaFields>(path.Frame(4));
    const auto texts = [](const JuliaFields& fields) {
        return std::vector({fields.P, fields.Q, fields.N, fields.Jaddered});
    };
    EXPECT_EQ(texts(start), texts(first));
    EXPECT_EQ(texts(end), texts(last));
}

// A Julia view's edges, given at the last frame only, start at the view's own window and zoom to them.
TEST(FieldPath, ZoomsAJuliaViewFromItsOwnWindowToTheEdgesGiven)
{
    constexpr uint32_t kFrames = 5;
    JuliaFields last;
    last.X0 = "-0.9";
    last.X1 = "0";
    last.Y0 = "-0.3";
    last.Y1 = "0.3";
    const FieldPath path = PathOf(JuliaFields{}, last, kFrames);
    const auto first = std::get<JuliaFields>(path.Frame(0));
    EXPECT_TRUE(first.X0.empty() && first.Y1.empty()) << "the first frame keeps the view's own window";
    std::vector<double> widths;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        const DrawParameters params = PictureParameters(path.Frame(frame));
        widths.push_back(params.xmax - params.xmin);
        EXPECT_NEAR((params.xmax - params.xmin) / (params.ymax - params.ymin), 1.5, 1e-9) << frame;
    }
    EXPECT_EQ(widths.front(), 3.6);
    EXPECT_EQ(widths.back(), 0.9);
    for (uint32_t frame = 1; frame < kFrames; ++frame)
        EXPECT_NEAR(widths[frame] / widths[frame - 1], std::pow(0.25, 1.0 / (kFrames - 1)), 1e-9) << frame;
    EXPECT_EQ(std::get<JuliaFields>(path.Frame(kFrames - 1)).X0, "-0.9");
    EXPECT_FALSE(std::get<JuliaFields>(path.Frame(2)).X1.empty());
}

// The window's edges are pinned at both ends, so the last frame is the one asked for to the bit.
TEST(FieldPath, ZoomsAtAConstantSpeedAboutTheOnePointThatStaysInPlace)
{
    constexpr uint32_t kFrames = 300;
    const FieldPath path = PathOf(kWholeSet, MandelbrotFields{kStoredWindow.X0, kStoredWindow.X1, kStoredWindow.Y0,
                                                              kStoredWindow.Y1, kWholeSet.adderEd},
                                  kFrames);
    const std::vector<DrawParameters> values = ValuesAlong(path);
    const DrawParameters& a = values.front();
    const DrawParameters& b = values.back();
    EXPECT_EQ(std::bit_cast<uint64_t>(b.xmin), std::bit_cast<uint64_t>(ReadReal(kStoredWindow.X0, 0)));
    EXPECT_EQ(std::bit_cast<uint64_t>(b.ymax), std::bit_cast<uint64_t>(ReadReal(kStoredWindow.Y1, 0)));

    const double widthRatio = (b.xmax - b.xmin) / (a.xmax - a.xmin);
    const double heightRatio = (b.ymax - b.ymin) / (a.ymax - a.ymin);
    // Each frame's size is the one before's times one step on each axis.
    const double widthStep = std::pow(widthRatio, 1.0 / (kFrames - 1));
    const double heightStep = std::pow(heightRatio, 1.0 / (kFrames - 1));
    // The point that the whole zoom maps onto itself, on each axis.
    const double fixedX = (b.xmin - widthRatio * a.xmin) / (1 - widthRatio);
    const double fixedY = (b.ymin - heightRatio * a.ymin) / (1 - heightRatio);
    const double fixedAcross = (fixedX - a.xmin) / (a.xmax - a.xmin);
    const double fixedDown = (a.ymax - fixedY) / (a.ymax - a.ymin);
    for (uint32_t frame = 1; frame < kFrames; ++frame) {
        const DrawParameters& before = values[frame - 1];
        const DrawParameters& now = values[frame];
        const double width = now.xmax - now.xmin;
        const double height = now.ymax - now.ymin;
        EXPECT_NEAR(width / (before.xmax - before.xmin), widthStep, 1e-7) << "frame " << frame;
        EXPECT_NEAR(height / (before.ymax - before.ymin), heightStep, 1e-7) << "frame " << frame;
        // Measured in the frame's own size, so that a jump of a fraction of a pixel shows.
        EXPECT_NEAR((fixedX - now.xmin) / width, fixedAcross, 1e-6) << "frame " << frame;
        EXPECT_NEAR((now.ymax - fixedY) / height, fixedDown, 1e-6) << "frame " << frame;
    }
}

// A zoom past the doubles, to a window 1e-100 wide: worked out in many bits, each frame written with
// the digits its own width needs, at a constant speed about the point that stays in place.
TEST(FieldPath, ZoomsPastTheDoublesInManyBitsWithTheDigitsEachFrameNeeds)
{
    constexpr uint32_t kFrames = 61;
    const MandelbrotFields last{"-1.40115518909205060052354909663000000000000000000000000000000000000000000000000000000000000000000000005",
                                "-1.40115518909205060052354909662999999999999999999999999999999999999999999999999999999999999999999999995",
                                "-5.625e-101", "5.625e-101", "1000"};
    const FieldPath path = PathOf(MandelbrotFields{"-2.25", "0.75", "-0.84375", "0.84375", "1000"}, last, kFrames);
    const auto edges = [&](uint32_t frame) {
        const auto fields = std::get<MandelbrotFields>(path.Frame(frame));
        std::array<BigReal, 4> values;
        const std::string* texts[] = {&fields.X0, &fields.X1, &fields.Y0, &fields.Y1};
        for (size_t i = 0; i < 4; ++i) {
            auto value = BigReal::FromDecimal(*texts[i], 1024);
            EXPECT_TRUE(value) << *texts[i];
            values[i] = value.value_or(BigReal(1024));
        }
        return values;
    };
    EXPECT_EQ(std::get<MandelbrotFields>(path.Frame(kFrames - 1)).X0, last.X0);
    BigReal size(1024), before(1024), ratio(1024), place(1024);
    const auto sizeOf = [&](const std::array<BigReal, 4>& window, BigReal& into) {
        mpfr_sub(into.get(), window[1].get(), window[0].get(), MPFR_RNDN);
    };
    const auto first = edges(0);
    const auto end = edges(kFrames - 1);
    sizeOf(first, before);
    // fixedX = (x0' - r x0) / (1 - r), r the ratio of the last width to the first.
    BigReal whole(1024), fixedX(1024), scaled(1024);
    sizeOf(end, whole);
    mpfr_div(ratio.get(), whole.get(), before.get(), MPFR_RNDN);
    mpfr_mul(scaled.get(), ratio.get(), first[0].get(), MPFR_RNDN);
    mpfr_sub(fixedX.get(), end[0].get(), scaled.get(), MPFR_RNDN);
    mpfr_ui_sub(scaled.get(), 1, ratio.get(), MPFR_RNDN);
    mpfr_div(fixedX.get(), fixedX.get(), scaled.get(), MPFR_RNDN);
    mpfr_sub(place.get(), fixedX.get(), first[0].get(), MPFR_RNDN);
    mpfr_div(place.get(), place.get(), before.get(), MPFR_RNDN);
    const double fixedAcross = mpfr_get_d(place.get(), MPFR_RNDN);
    for (uint32_t frame = 1; frame < kFrames; ++frame) {
        const auto window = edges(frame);
        sizeOf(window, size);
        // Each frame is a tenth as wide as the one before: 1e-100 / 3 over 60 frames, to 1e-12.
        mpfr_div(ratio.get(), size.get(), before.get(), MPFR_RNDN);
        EXPECT_NEAR(mpfr_get_d(ratio.get(), MPFR_RNDN), std::pow(1e-100 / 3, 1.0 / 60), 1e-12) << "frame " << frame;
        // The point that the whole zoom maps onto itself keeps its place across every frame, to a
        // hundred-thousandth of a millionth of the frame's width.
        mpfr_sub(place.get(), fixedX.get(), window[0].get(), MPFR_RNDN);
        mpfr_div(place.get(), place.get(), size.get(), MPFR_RNDN);
        EXPECT_NEAR(mpfr_get_d(place.get(), MPFR_RNDN), fixedAcross, 1e-11) << "frame " << frame;
        // Digits from the edge's first to twelve below the width, and no more.
        const auto fields = std::get<MandelbrotFields>(path.Frame(frame));
        if (frame < kFrames - 1)
            EXPECT_LE(SignificantDigits(fields.X0), std::max(1L, 12 - long(std::floor(std::log10(mpfr_get_d(size.get(), MPFR_RNDN)))) + 1))
                << fields.X0;
        before = size;
    }
    // The frames of a film that stays within the doubles are written as before: shortest doubles.
    const FieldPath shallow = PathOf(kWholeSet, MandelbrotFields{kStoredWindow.X0, kStoredWindow.X1, kStoredWindow.Y0,
                                                                 kStoredWindow.Y1, kWholeSet.adderEd}, 3);
    EXPECT_EQ(std::get<MandelbrotFields>(shallow.Frame(1)).X0, RealText(ReadReal(std::get<MandelbrotFields>(shallow.Frame(1)).X0, 0)));
}

TEST(FieldPath, PansInEqualStepsWhenTheSizeStaysTheSame)
{
    constexpr uint32_t kFrames = 11;
    const FieldPath path = PathOf(MandelbrotFields{"-2", "1", "-1", "1", "100"},
                                  MandelbrotFields{"-1", "2", "-0.5", "1.5", "100"}, kFrames);
    const std::vector<DrawParameters> values = ValuesAlong(path);
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        EXPECT_DOUBLE_EQ(values[frame].xmin, -2 + frame * 0.1) << "frame " << frame;
        EXPECT_DOUBLE_EQ(values[frame].xmax, 1 + frame * 0.1) << "frame " << frame;
        EXPECT_DOUBLE_EQ(values[frame].ymin, -1 + frame * 0.05) << "frame " << frame;
        EXPECT_DOUBLE_EQ(values[frame].ymax, 1 + frame * 0.05) << "frame " << frame;
    }
}

// A zoom on one axis and a pan on the other, and an edge that is not given keeps its text.
TEST(FieldPath, EachAxisFollowsItsOwnRatioAndAnEdgeNotMovedKeepsItsText)
{
    const FieldPath path = PathOf(MandelbrotFields{"-2", "+1.0", "-1", "1", "100"},
                                  MandelbrotFields{"0", "+1.0", "0", "2", "100"}, 3);
    const auto middle = std::get<MandelbrotFields>(path.Frame(1));
    EXPECT_EQ(middle.X1, "+1.0");
    EXPECT_EQ(middle.adderEd, "100");
    EXPECT_NEAR(ReadReal(middle.X0, 99), 1 - std::sqrt(3.0), 1e-15); // the width goes 3, sqrt 3, 1
    EXPECT_EQ(ReadReal(middle.Y0, 99), -0.5);
    EXPECT_EQ(ReadReal(middle.Y1, 99), 1.5);
}

TEST(FieldPath, MorphsTheJuliaAndDragonConstantsInEqualSteps)
{
    const FieldPath julia = PathOf(JuliaFields{"-0.8", "0", "48", "1"}, JuliaFields{"0.2", "0.5", "48", "1"}, 11);
    const FieldPath dragon = PathOf(DragonFields{"1", "1", "100"}, DragonFields{"3", "-1", "100"}, 5);
    for (uint32_t frame = 0; frame < 11; ++frame) {
        const DrawParameters values = Read(julia.Frame(frame));
        EXPECT_NEAR(values.p, -0.8 + 0.1 * frame, 1e-15);
        EXPECT_NEAR(values.q, 0.05 * frame, 1e-15);
    }
    for (uint32_t frame = 0; frame < 5; ++frame) {
        const DrawParameters values = Read(dragon.Frame(frame));
        EXPECT_NEAR(values.p, 1 + 0.5 * frame, 1e-15);
        EXPECT_NEAR(values.q, 1 - 0.5 * frame, 1e-15);
    }
}

TEST(FieldPath, MovesCountsGeometricallyInWholeNumbers)
{
    struct Case {
        std::string from;
        std::string to;
        uint32_t frames;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"48", "4800", 5, {48, 152, 480, 1518, 4800}},
        {"21042", "21", 4, {21042, 2103, 210, 21}},
        {"-1", "1", 3, {4294967295, 65536, 1}}, // "-1" reads as 4294967295
        {"0", "100", 5, {0, 25, 50, 75, 100}},  // no ratio leads from 0: equal steps
        {"10", "0", 3, {10, 5, 0}},
        {"7", "8", 4, {7, 7, 8, 8}},
    };
    for (const Case& c : cases) {
        const FieldPath path = PathOf(JuliaFields{"0", "0", c.from, "1"}, JuliaFields{"0", "0", c.to, "1"}, c.frames);
        std::vector<uint32_t> counts;
        for (uint32_t frame = 0; frame < c.frames; ++frame)
            counts.push_back(Read(path.Frame(frame)).n);
        EXPECT_EQ(counts, c.expected) << c.from << " to " << c.to;
    }
}

TEST(FieldPath, RefusesAPathThatCannotBeFollowed)
{
    struct Case {
        MandelbrotFields to;
        std::string fault;
    };
    const Case cases[] = {
        {{"0", "0", "-1.2", "1.2", "21042"},
         "cannot zoom from X0=-2 X1=1.2 to X0=0 X1=0: the width would change by a ratio of 0, and a zoom "
         "needs a finite ratio above 0"},
        {{"-2", "1.2", "1", "-1", "21042"},
         "cannot zoom from Y0=-1.2 Y1=1.2 to Y0=1 Y1=-1: the height would change by a ratio of -0.8333333333333334, "
         "and a zoom needs a finite ratio above 0"},
        {{"-2", "1e400", "-1.2", "1.2", "21042"},
         "cannot move X1 from 1.2 to inf: a field that moves needs finite numbers not too far apart"},
        {{"-1.7e308", "1.7e308", "-1.2", "1.2", "21042"},
         "cannot zoom from X0=-2 X1=1.2 to X0=-1.7e+308 X1=1.7e+308: the width would change by a ratio of inf, and "
         "a zoom needs a finite ratio above 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FaultOf(kWholeSet, c.to, 10), c.fault);
    EXPECT_EQ(FaultOf(MandelbrotFields{"1", "1", "0", "1", "1"}, MandelbrotFields{"0", "1", "0", "1", "1"}, 10),
              "cannot zoom from X0=1 X1=1 to X0=0 X1=1: the width would change by a ratio of inf, and a zoom needs a "
              "finite ratio above 0");
    EXPECT_EQ(FaultOf(kWholeSet, kStoredWindow, 1), "a film needs at least 2 frames, not 1");
    EXPECT_EQ(FaultOf(kWholeSet, kWholeSet, 2), "(no fault)");
}

} // namespace
