// Tests of the frame file names made from a pattern, and of the patterns refused.
#include "renderer/film/frame_pattern.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePattern, NamesEachFrameAsPrintfWould)
{
    struct Case {
        std::string pattern;
        uint32_t frame;
        std::string name;
    };
    // The width is a minimum: %05d pads 17 to 00017 but leaves the seven digits of 1234567 whole,
    // and %4d pads with spaces. 4294967295 is the greatest uint32_t, which a signed conversion
    // would print as -1.
    const Case cases[] = {
        {"zoom-%05d.png", 17, "zoom-00017.png"},
        {"zoom-%05d.png", 1234567, "zoom-1234567.png"},
        {"%d.png", 0, "0.png"},
        {"f%4d", 42, "f  42"},
        {"100%%/%03d-%%.png", 7, "100%/007-%.png"},
        {"frames/%d", 4294967295, "frames/4294967295"},
        {"plain.png", 3, "plain.png"},
        {"50%%.png", 3, "50%.png"},
    };
    for (const Case& c : cases) {
        const auto pattern = FramePattern::Parse(c.pattern);
        // Parse returns a variant, so the assert must come first: std::get of an alternative it
        // does not hold throws.
        ASSERT_TRUE(std::holds_alternative<FramePattern>(pattern)) << c.pattern;
        EXPECT_EQ(std::get<FramePattern>(pattern).Name(c.frame), c.name) << c.pattern;
    }
    EXPECT_TRUE(std::get<FramePattern>(FramePattern::Parse("a%da")).HasFrameNumber());
    // The pair %% is taken first, which leaves the d after it as plain text.
    EXPECT_FALSE(std::get<FramePattern>(FramePattern::Parse("a%%da")).HasFrameNumber());
}

TEST(FramePattern, RefusesWhatIsNoFrameNumber)
{
    // "%05" ends before its d, and the twenty nines exceed 64 bits, so such a width must be
    // refused and not wrapped round to a small one.
    const std::pair<std::string, std::string> cases[] = {
        {"%d-%d.png", "has two frame numbers"},
        {"%s.png", "has a '%' that is no frame number"},
        {"%x.png", "has a '%' that is no frame number"},
        {"%-5d.png", "has a '%' that is no frame number"},
        {"%.png", "has a '%' that is no frame number"},
        {"frame%", "has a '%' that is no frame number"},
        {"%05", "has a '%' that is no frame number"},
        {"%100d", "has a '%' that is no frame number"},
        {"%99999999999999999999d", "has a '%' that is no frame number"},
    };
    for (const auto& [pattern, fault] : cases) {
        const auto parsed = FramePattern::Parse(pattern);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << pattern;
        EXPECT_EQ(std::get<std::string>(parsed), "the frame pattern '" + pattern + "' " + fault +
                                                     "; write the frame number as %d, %5d or %05d, and a '%' as %%");
    }
}

} // namespace
