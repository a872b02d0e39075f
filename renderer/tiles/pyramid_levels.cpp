// The levels of a Deep Zoom pyramid of a picture, and their sizes.
#include "pyramid_levels.h"

#include <algorithm>
#include <bit>
#include <cassert>

uint32_t DeepestLevel(PictureSize picture)
{
    const uint32_t longer = std::max(picture.width, picture.height);
    assert(longer > 0);
    return uint32_t(std::bit_width(longer - 1));
}

PictureSize LevelSize(PictureSize picture, uint32_t level)
{
    const uint32_t halvings = DeepestLevel(picture) - level;
    assert(level <= DeepestLevel(picture));
    const auto halved = [&](uint32_t side) { return uint32_t(((uint64_t(side) - 1) >> halvings) + 1); };
    return {halved(picture.width), halved(picture.height)};
}
