// Tests of the explorer's picture cache: it keeps within its bytes, lets the least recently used
// picture go first (a picture found counts as used), and keeps no picture larger than itself.
#include "renderer/serve/picture_cache.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<const PicturePng> Png(size_t bytes)
{
    return std::make_shared<const PicturePng>(PicturePng{std::string(bytes, 'x'), std::nullopt});
}

TEST(PictureCache, LetsTheLeastRecentlyUsedGoFirstAndKeepsWithinItsBytes)
{
    PictureCache cache(3000);
    cache.Add("a", Png(800));
    cache.Add("b", Png(800));
    cache.Add("c", Png(800));
    ASSERT_NE(cache.Find("a"), nullptr); // a is now used more recently than b
    cache.Add("d", Png(800));             // no room for four: b goes
    EXPECT_EQ(cache.Find("b"), nullptr);
    for (const char* kept : {"a", "c", "d"})
        EXPECT_NE(cache.Find(kept), nullptr) << kept;
    EXPECT_LE(cache.Bytes(), 3000u);
    EXPECT_GE(cache.Bytes(), 3 * 800u);

    cache.Add("c", Png(100)); // stored again: its bytes are counted once
    EXPECT_EQ(cache.Find("c")->png.size(), 100u);
    EXPECT_LT(cache.Bytes(), 2500u); // counted twice, c would still take its 800 as well

    cache.Add("huge", Png(5000));
    EXPECT_EQ(cache.Find("huge"), nullptr);
    EXPECT_NE(cache.Find("a"), nullptr);
}

TEST(PictureCache, OfNoBytesKeepsNothing)
{
    PictureCache cache(0);
    cache.Add("a", Png(1));
    EXPECT_EQ(cache.Find("a"), nullptr);
    EXPECT_EQ(cache.Bytes(), 0u);
}

} // namespace
