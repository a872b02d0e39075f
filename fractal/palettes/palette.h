// Palettes for the Mandelbrot view: a pixel's step count mapped cyclically through a gradient, in
// integers, so that a picture is the same on every processor and compiler.
//
// Without a palette the Mandelbrot counter is the pixel's colour, 0xRRGGBB. With one, a pixel's step
// count s = counter / adder takes the gradient's colour at (s mod PERIOD) / PERIOD, interpolated
// between its stops in each channel and rounded half up; a pixel whose counter reached its ceiling
// (16777215 - adder or more: a point that never escaped) takes the interior colour, black. For adder 0
// (the counter never moves) and adders above 16777214 (the counter wraps, or no step is made), the
// counter is no count of steps: s is the counter itself and no pixel is taken as interior.
//
// The Julia views have no palette: an escaped pixel's colour there is one constant, so there is no
// step count to map.
#pragma once

#include "fractal/palettes/gradient_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

inline constexpr uint32_t kLongestPalettePeriod = 65536;
inline constexpr uint32_t kInteriorColor = 0x000000;

struct PaletteChoice {
    std::string name;
    uint32_t period = 0;

    bool operator==(const PaletteChoice&) const = default;
};

// "NAME" (its gradient's default period) or "NAME:PERIOD", PERIOD in decimal digits from 1 to
// kLongestPalettePeriod; or the one-line reason why the text is none.
std::variant<PaletteChoice, std::string> ParsePaletteChoice(std::string_view text);
// "NAME:PERIOD", which ParsePaletteChoice reads back.
std::string PaletteText(const PaletteChoice& choice);
// "ultra, viridis, ...": the gradients' names.
std::string PaletteNames();

// The gradient's colour at position `numerator` / `denominator` (from 0 to 1 inclusive), each
// channel interpolated between the two stops about it and rounded half up.
uint32_t GradientColorAt(const Gradient& gradient, uint64_t numerator, uint64_t denominator);

// A palette for one drawing: the colour of each of a cycle's steps worked out once.
class PaletteColors {
public:
    PaletteColors(const PaletteChoice& choice, uint32_t adder);

    // The colour (0xRRGGBB) of a Mandelbrot colour value: the pixel's counter.
    uint32_t operator()(uint32_t counter) const
    {
        if (countsSteps_ && counter >= ceiling_)
            return kInteriorColor;
        const uint32_t steps = countsSteps_ ? counter / adder_ : counter;
        return cycle_[steps % cycle_.size()];
    }

private:
    bool countsSteps_;
    uint32_t adder_;
    uint32_t ceiling_;
    std::vector<uint32_t> cycle_; // the colour of each step of a cycle
};
