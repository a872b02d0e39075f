// The palettes' gradients, each with where it comes from. Colours are 0xRRGGBB; a stop's position
// runs from 0 to kGradientSpan (10000).
#include "fractal/palettes/gradient_table.h"

#include <iterator>

namespace {

// The five-stop gradient widely quoted as Ultra Fractal's default (positions 0, 0.16, 0.42, 0.6425,
// 0.8575), closed into a loop by its first colour again at 1.
constexpr GradientStop kUltra[] = {
    {0, 0x000764}, {1600, 0x206BCB}, {4200, 0xEDFFFF}, {6425, 0xFFAA00}, {8575, 0x000200}, {10000, 0x000764},
};

// matplotlib's viridis, magma and inferno (Stéfan van der Walt and Nathaniel Smith, 2015; their data
// is CC0): entries 0, 32, 64, 96, 128, 159, 191, 223 and 255 of the 256 in matplotlib's
// _cm_listed.py, each channel rounded to 8 bits.
constexpr GradientStop kViridis[] = {
    {0, 0x440154},    {1250, 0x472D7B}, {2500, 0x3B528B}, {3750, 0x2C728E},  {5000, 0x21918C},
    {6250, 0x27AD81}, {7500, 0x5CC863}, {8750, 0xAADC32}, {10000, 0xFDE725},
};
constexpr GradientStop kMagma[] = {
    {0, 0x000004},    {1250, 0x1D1147}, {2500, 0x51127C}, {3750, 0x832681},  {5000, 0xB73779},
    {6250, 0xE55064}, {7500, 0xFB8761}, {8750, 0xFEC287}, {10000, 0xFCFDBF},
};
constexpr GradientStop kInferno[] = {
    {0, 0x000004},    {1250, 0x210C4A}, {2500, 0x57106E}, {3750, 0x8A226A},  {5000, 0xBC3754},
    {6250, 0xE35933}, {7500, 0xF98C0A}, {8750, 0xF9C932}, {10000, 0xFCFFA4},
};

// Cubehelix (D. A. Green, "A colour scheme for the display of astronomical intensity images", Bull.
// Astr. Soc. India 39, 289, 2011) with its usual parameters: start 0.5, rotations -1.5, hue 1, gamma
// 1. At lambda = 0, 1/8, ..., 1: phi = 2 pi (start / 3 + rotations lambda), a = hue lambda (1 - lambda) / 2,
// R = lambda + a (-0.14861 cos phi + 1.78277 sin phi), G = lambda + a (-0.29227 cos phi - 0.90649 sin phi),
// B = lambda + a (1.97294 cos phi), each clipped to [0, 1] and rounded to 8 bits.
constexpr GradientStop kCubehelix[] = {
    {0, 0x000000},    {1250, 0x1B1D3B}, {2500, 0x16534C}, {3750, 0x437731},  {5000, 0xA07949},
    {6250, 0xD483A7}, {7500, 0xC7B3ED}, {8750, 0xCAE7F0}, {10000, 0xFFFFFF},
};

// A classic fire, black through red and yellow to white: matplotlib's "hot" (red rises from 0.0416
// to 1 by 0.365079, then green to 1 by 0.746032, then blue to 1), whose channels bend only at its stops.
constexpr GradientStop kFire[] = {
    {0, 0x0B0000}, {3651, 0xFF0000}, {7460, 0xFFFF00}, {10000, 0xFFFFFF},
};

constexpr Gradient kGradients[] = {
    {"ultra", kUltra, false, 64},      {"viridis", kViridis, true, 64}, {"magma", kMagma, true, 64},
    {"inferno", kInferno, true, 64},   {"cubehelix", kCubehelix, true, 64}, {"fire", kFire, true, 64},
};

} // namespace

std::span<const Gradient> Gradients()
{
    return kGradients;
}
