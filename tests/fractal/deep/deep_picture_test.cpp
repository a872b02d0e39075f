// Deep pictures against the rule iterated plainly in many bits, pixel for pixel.
#include "fractal/deep/deep_picture.h"
#include "fractal/deep/exact_steps.h"

#include "fractal/rules/pixel_colors.h"
#include "fractal/rules/pixel_rules.h"

#include "plain_deep_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

// A window of the given width (10^-widthExponent) and a height of 10^-(0.9 widthExponent) (so that some
// pixels lie far nearer the point on one axis than on the other) about a point given in decimals.
struct DeepCase {
    const char* name;
    const char* x;
    const char* y;
    int widthExponent;
    const char* adder;
    PictureSize size;
};

std::string Shifted(const char* centre, int exponent, int sign)
{
    const mpfr_prec_t bits = 4000;
    BigReal value = *BigReal::FromDecimal(centre, bits);
    BigReal half = *BigReal::FromDecimal("5e-" + std::to_string(exponent + 1), bits);
    if (sign < 0)
        mpfr_sub(value.get(), value.get(), half.get(), MPFR_RNDN);
    else
        mpfr_add(value.get(), value.get(), half.get(), MPFR_RNDN);
    return value.Decimal(exponent + 30);
}

DeepWindow WindowOf(const DeepCase& deep)
{
    const int heightExponent = deep.widthExponent * 9 / 10;
    MandelbrotFields fields{Shifted(deep.x, deep.widthExponent, -1), Shifted(deep.x, deep.widthExponent, +1),
                            Shifted(deep.y, heightExponent, -1), Shifted(deep.y, heightExponent, +1), deep.adder};
    auto window = ReadDeepWindow(fields, deep.size);
    return std::get<DeepWindow>(window);
}

// A Misiurewicz point near -0.7757 + 0.1365i, the centre of a spiral, to 240 digits.
const char* const kSpiralX = "-0.775683768009053797469483503934741045728246504615800394794952001400666017222819589894883159368782255028252296689050972508942991790804637379375064948277466851397737639988597830060096399129865894739475697095406364503221246672424856704985538399";
const char* const kSpiralY = "0.136467368294690124733274409617848765197772111592467696407800195400835665974815500875448611244178656625706823059759836009902469392551108149827753781145286649993814296666641015839865443932434240927700827323224648372086850408983014272362032382";

class DeepPictureTest : public testing::TestWithParam<DeepCase> {};

TEST_P(DeepPictureTest, EveryPixelIsThePlainRulesInManyBits)
{
    const DeepWindow window = WindowOf(GetParam());
    DeepPicture picture(window);
    std::vector<uint32_t> colors(size_t(window.width) * window.height);
    picture.DrawRows(0, window.height, colors.data(), 2);
    // Step by step only, the rows drawn in two calls on one thread: the same pixels.
    DeepPicture stepByStep(window, false);
    std::vector<uint32_t> stepColors(colors.size());
    const uint32_t half = window.height / 2;
    stepByStep.DrawRows(0, half, stepColors.data(), 1);
    stepByStep.DrawRows(half, window.height - half, stepColors.data() + size_t(half) * window.width, 1);
    EXPECT_EQ(stepColors, colors);
    uint64_t escaped = 0;
    for (uint32_t row = 0; row < window.height; ++row)
        for (uint32_t column = 0; column < window.width; ++column) {
            const uint64_t steps = PlainDeepSteps(window, column, row, window.bits + 64);
            ASSERT_EQ(steps, PlainDeepSteps(window, column, row, 2 * window.bits + 128))
                << "the plain rule's bits are too few at " << column << ", " << row;
            ASSERT_EQ(colors[size_t(row) * window.width + column], MandelbrotColorAfter(steps, window.adder))
                << "pixel " << column << ", " << row;
            escaped += steps < window.depth;
        }
    const DeepCounts counts = picture.Counts();
    std::printf("%s: %llu of %u escape; reference %llu steps; %llu followed, %llu in bulk, %llu rebases, %llu exact\n",
                GetParam().name, (unsigned long long)escaped, window.width * window.height,
                (unsigned long long)counts.referenceSteps, (unsigned long long)counts.followedSteps,
                (unsigned long long)counts.bulkSteps,
                (unsigned long long)counts.rebases, (unsigned long long)counts.exactPixels);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DeepPictureTest,
    testing::Values(DeepCase{"NearI20", "0.0000000000000000000013", "1", 20, "20000", {24, 16}},
                    DeepCase{"NearI60", "0", "1", 60, "20000", {24, 16}},
                    DeepCase{"NearI200", "0", "1", 200, "20000", {24, 16}},
                    DeepCase{"Tip20", "-2", "0", 20, "20000", {24, 16}},
                    DeepCase{"Tip60", "-2", "0", 60, "20000", {24, 16}},
                    DeepCase{"Tip200", "-2", "0", 200, "20000", {24, 16}},
                    DeepCase{"Spiral30", kSpiralX, kSpiralY, 30, "2000", {24, 16}},
                    DeepCase{"Spiral60", kSpiralX, kSpiralY, 60, "2000", {24, 16}},
                    DeepCase{"Spiral200", kSpiralX, kSpiralY, 200, "1000", {12, 8}},
                    DeepCase{"Feigenbaum20", "-1.401155189092050600", "0", 20, "20000", {24, 16}},
                    // Beside a minibrot in the seahorse valley, where orbits linger for tens of thousands
                    // of steps and some pixels are finished in many bits.
                    DeepCase{"SeahorseMinibrot30", "-0.743643887037158704752191506114774",
                             "0.131825904205311970493132056385139", 30, "50", {16, 12}}),
    [](const testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

} // namespace
