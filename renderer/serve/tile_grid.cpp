// The explorer's map of the Mandelbrot view as a grid of exact tiles.
#include "tile_grid.h"

#include "fractal/fields/field_reading.h"

#include <charconv>
#include <cmath>

namespace {

// A decimal number of at most `digits` digits, none else.
std::optional<uint64_t> ParseDigits(std::string_view text, size_t digits)
{
    uint64_t value = 0;
    if (text.empty() || text.size() > digits)
        return std::nullopt;
    // For an unsigned value from_chars takes no sign, space or prefix, and the end test refuses
    // whatever follows the digits.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

TileEdges EdgesOf(const TileAddress& tile)
{
    // Scaling by a power of two is exact. Tile (2, 1, 3) has side 1, so X runs from -1.5 to -0.5
    // and Y from -2 to -1.
    const double side = std::ldexp(kMapSide, -tile.level);
    const double X0 = kMapLeft + double(tile.x) * side;
    const double Y1 = kMapTop - double(tile.y) * side;
    return {X0, X0 + side, Y1 - side, Y1};
}

MandelbrotFields TileFields(const TileAddress& tile, uint32_t adder)
{
    const TileEdges edges = EdgesOf(tile);
    return {RealText(edges.X0), RealText(edges.X1), RealText(edges.Y0), RealText(edges.Y1), std::to_string(adder)};
}

std::variant<TileAddress, std::string> ParseTilePath(std::string_view text)
{
    const size_t first = text.find('/');
    // Without a first slash the second is npos too, so one test covers both.
    const size_t second = first == std::string_view::npos ? first : text.find('/', first + 1);
    if (second == std::string_view::npos)
        return "a tile is /tile/LEVEL/X/Y.png";
    const auto level = ParseDigits(text.substr(0, first), 2);
    // Fifteen digits are enough, as 2^45 has fourteen. A third slash ends up in Y's text and is
    // refused there.
    const auto x = ParseDigits(text.substr(first + 1, second - first - 1), 15);
    const auto y = ParseDigits(text.substr(second + 1), 15);
    if (!level || !x || !y)
        return "a tile's level, X and Y are whole numbers";
    // This must come before the shift below: two digits allow level 99, and shifting a 64-bit
    // value by 64 or more is undefined.
    if (*level > uint64_t(kDeepestLevel))
        return "the deepest level is " + std::to_string(kDeepestLevel) +
               ": below it, doubles no longer tell a pixel from the next";
    const uint64_t count = uint64_t(1) << *level;
    if (*x >= count || *y >= count)
        return "level " + std::to_string(*level) + " has tiles 0 to " + std::to_string(count - 1) + " each way";
    return TileAddress{int(*level), *x, *y};
}
