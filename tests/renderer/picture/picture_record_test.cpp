// Tests of what a PNG records about how it was made, and of reading a part's rows back.
#include "renderer/picture/picture_record.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureRecord, APartsTextReadsBackAsThePart)
{
    // The text names the first and last row, while the part holds first row and count: rows {1824,
    // 608} end at 1824 + 608 - 1 = 2431.
    for (const PicturePart part : {PicturePart{0, 1, {0, 4864}, 4864}, PicturePart{3, 8, {1824, 608}, 4864},
                                   PicturePart{6, 7, {84, 16}, 100}}) {
        const std::string text = PartText(part);
        EXPECT_EQ(ParsePartText(text), part) << text;
    }
    EXPECT_EQ(PartText({3, 8, {1824, 608}, 4864}), "part 3/8: rows 1824-2431 of 4864");
}

TEST(PictureRecord, ATextThatIsNoPartsIsRefused)
{
    // Near misses of the one accepted spelling, and numbers that contradict each other: an index
    // equal to the number of parts, no parts at all, a last row before the first or beyond the
    // height, a height over 32 bits, and nine parts of only six rows.
    for (const char* text : {"", "part 3/8", "part 3/8: rows 1824-2431 of 4864 ", "part 8/8: rows 0-1 of 2",
                             "part 0/0: rows 0-1 of 2", "part 0/1: rows 5-1 of 9", "part 0/1: rows 0-9 of 9",
                             "part +3/8: rows 1824-2431 of 4864", "part 03/8: rows 1824-2431 of 4864",
                             "part 3/8:  rows 1824-2431 of 4864", "part 3/8: rows 1824-2431 of 99999999999",
                             "part 0/9: rows 0-2 of 6"})
        EXPECT_FALSE(ParsePartText(text)) << text;
}

TEST(PictureRecord, WritesTheProgramThePictureAndAPartsRowsPlainTextWhereItCan)
{
    const std::vector<PngText> whole = TextsOf({"kvirlamo-render 1.0", "julia P=1 --size 2x3", std::nullopt});
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].keyword, "Software");
    EXPECT_EQ(whole[1].keyword, "Kvirlamo picture");
    EXPECT_EQ(whole[1].text, "julia P=1 --size 2x3");
    EXPECT_FALSE(whole[1].utf8);

    // The å takes the text out of ASCII, which sets utf8, and the part adds a third text. Its
    // single row is both first and last, hence "rows 1-1".
    const std::vector<PngText> part =
        TextsOf({"kvirlamo-render 1.0", "julia P='å' --size 2x3", PicturePart{1, 3, {1, 1}, 3}});
    ASSERT_EQ(part.size(), 3u);
    EXPECT_TRUE(part[1].utf8) << "a text beyond ASCII goes into iTXt";
    EXPECT_EQ(part[2].keyword, "Kvirlamo part");
    EXPECT_EQ(part[2].text, "part 1/3: rows 1-1 of 3");
}

} // namespace
