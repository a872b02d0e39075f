// Tests of a pyramid's levels: the deepest level and each level's size, as Deep Zoom viewers count them.
#include "renderer/tiles/pyramid_levels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct LevelCase {
    PictureSize picture;
    uint32_t deepest;
    std::vector<PictureSize> sizes; // from level 0
};

const LevelCase kLevelCases[] = {
    {{1, 1}, 0, {{1, 1}}},
    {{2, 1}, 1, {{1, 1}, {2, 1}}},
    {{1, 3}, 2, {{1, 1}, {1, 2}, {1, 3}}},
    {{4, 4}, 2, {{1, 1}, {2, 2}, {4, 4}}},
    {{5, 2}, 3, {{1, 1}, {2, 1}, {3, 1}, {5, 2}}},
    // Not powers of two: each side rounded up at every level, not halved level by level.
    {{1000, 829}, 10, {{1, 1}, {2, 2}, {4, 4}, {8, 7}, {16, 13}, {32, 26}, {63, 52}, {125, 104}, {250, 208},
                       {500, 415}, {1000, 829}}},
    {{1025, 3}, 11, {{1, 1}, {2, 1}, {3, 1}, {5, 1}, {9, 1}, {17, 1}, {33, 1}, {65, 1}, {129, 1}, {257, 1},
                     {513, 2}, {1025, 3}}},
};

TEST(TilesLevels, EachLevelIsThePictureDividedByAPowerOfTwoRoundedUp)
{
    for (const LevelCase& test : kLevelCases) {
        const auto name = std::to_string(test.picture.width) + "x" + std::to_string(test.picture.height);
        ASSERT_EQ(DeepestLevel(test.picture), test.deepest) << name;
        for (uint32_t level = 0; level <= test.deepest; ++level) {
            const PictureSize size = LevelSize(test.picture, level);
            EXPECT_EQ(size.width, test.sizes[level].width) << name << " level " << level;
            EXPECT_EQ(size.height, test.sizes[level].height) << name << " level " << level;
        }
    }
}

TEST(TilesLevels, TheLargestPictureHasTwentyLevelsAboveIt)
{
    EXPECT_EQ(DeepestLevel({1000000, 1}), 20u);
    for (const uint32_t level : {0u, 1u}) {
        const PictureSize size = LevelSize({1000000, 999999}, level);
        EXPECT_EQ(size.width, 1u << level);
        EXPECT_EQ(size.height, 1u << level);
    }
}

} // namespace
