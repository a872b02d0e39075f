// How a pyramid's levels are cut into tiles, where the tiles lie in its folder, and its .dzi.
#include "tile_layout.h"

#include "renderer/tiles/pyramid_levels.h"

#include <algorithm>

namespace {

constexpr std::string_view kDeepZoomNamespace = "http://schemas.microsoft.com/deepzoom/2008";

// Rounds up: 254 pixels make one tile, 255 make two. The side must be at least 1, since 0 - 1
// wraps round in unsigned arithmetic.
uint32_t TilesAlong(uint32_t side)
{
    return (side - 1) / kPyramidTileSide + 1;
}

// The first pixel and the number of pixels of tile `index` along a side of the level.
std::pair<uint32_t, uint32_t> Span(uint32_t side, uint32_t index)
{
    // The first tile has no neighbour before it, and taking the overlap off 0 would wrap; tile 1
    // starts at 254 - 1 = 253.
    const uint32_t first = index * kPyramidTileSide - (index > 0 ? kPyramidTileOverlap : 0);
    // The side cuts the last tile short: of 500 pixels, tile 0 ends at 255 and tile 1 at 500, not
    // 509. The 64-bit product keeps the end from wrapping when the side is near the 32-bit limit.
    const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(index + 1) * kPyramidTileSide + kPyramidTileOverlap, side));
    return {first, end - first};
}

// The pixels of every tile along a side added up: the side, and the overlaps twice over.
uint64_t SpansAdded(uint32_t side)
{
    // For 500 pixels this gives 255 + 247 = 502: the side, and two more for its one seam.
    uint64_t added = 0;
    for (uint32_t index = 0; index < TilesAlong(side); ++index)
        added += Span(side, index).second;
    return added;
}

} // namespace

uint32_t TileColumns(PictureSize level)
{
    return TilesAlong(level.width);
}

uint32_t TileRows(PictureSize level)
{
    return TilesAlong(level.height);
}

// Column and row must lie below TileColumns and TileRows; past them the first pixel falls beyond
// the side and the unsigned length wraps.
PictureCrop TileCrop(PictureSize level, uint32_t column, uint32_t row)
{
    const auto [x, width] = Span(level.width, column);
    const auto [y, height] = Span(level.height, row);
    return {x, y, width, height};
}

// Must equal the sum of the TileCrop areas, since ForEachTileOfPart shares out the tiles by this
// total and PartOfTile asserts that they stay within it.
uint64_t PyramidPixels(PictureSize picture)
{
    uint64_t pixels = 0;
    for (uint32_t level = 0; level <= DeepestLevel(picture); ++level) {
        const PictureSize size = LevelSize(picture, level);
        // Every column meets every row, so the tiles' areas add up to the product of the two sums:
        // a 500x300 level holds 502 * 302 = 151604 pixels, without visiting each tile.
        pixels += SpansAdded(size.width) * SpansAdded(size.height);
    }
    return pixels;
}

uint64_t PyramidTileCount(PictureSize picture)
{
    uint64_t tiles = 0;
    for (uint32_t level = 0; level <= DeepestLevel(picture); ++level) {
        const PictureSize size = LevelSize(picture, level);
        tiles += uint64_t(TileColumns(size)) * TileRows(size);
    }
    return tiles;
}

std::string PyramidName(View view)
{
    return std::string(ViewName(view));
}

std::string TilePath(std::string_view name, const PyramidTile& tile)
{
    return std::string(name) + "_files/" + std::to_string(tile.level) + "/" + std::to_string(tile.column) + "_" +
           std::to_string(tile.row) + ".png";
}

std::string DziText(PictureSize picture)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Image xmlns=\"" + std::string(kDeepZoomNamespace) +
           "\" Format=\"png\" Overlap=\"" + std::to_string(kPyramidTileOverlap) + "\" TileSize=\"" +
           std::to_string(kPyramidTileSide) + "\">\n  <Size Width=\"" + std::to_string(picture.width) + "\" Height=\"" +
           std::to_string(picture.height) + "\"/>\n</Image>\n";
}

std::string DziObject(std::string_view name, PictureSize picture)
{
    // The Url must name the same "_files/" folder that TilePath puts the tiles in.
    return "{\"Image\": {\"xmlns\": \"" + std::string(kDeepZoomNamespace) + "\", \"Url\": \"" + std::string(name) +
           "_files/\", \"Format\": \"png\", \"Overlap\": \"" + std::to_string(kPyramidTileOverlap) + "\", \"TileSize\": \"" +
           std::to_string(kPyramidTileSide) + "\", \"Size\": {\"Width\": \"" + std::to_string(picture.width) +
           "\", \"Height\": \"" + std::to_string(picture.height) + "\"}}}";
}
