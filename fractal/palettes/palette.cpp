// Palettes for the Mandelbrot view: a pixel's step count mapped cyclically through a gradient.
#include "fractal/palettes/palette.h"

#include "fractal/fields/views.h"

#include <algorithm>
#include <cassert>
#include <charconv>

namespace {

// Turns a palette's text into a checked choice, and a choice into a table with one colour for each
// step of a cycle. The parser and the PaletteColors constructor both look the name up among the
// gradients; the parser answers an unknown one with a message, while the constructor asserts that
// name and period are already valid. GradientColorAt does the mixing in integers while the table
// is filled.
const Gradient* GradientNamed(std::string_view name)
{
    const auto gradients = Gradients();
    const auto found = std::ranges::find(gradients, name, &Gradient::name);
    return found == gradients.end() ? nullptr : &*found;
}

uint32_t Channel(uint32_t color, int shift)
{
    return (color >> shift) & 0xFF;
}

} // namespace

std::string PaletteNames()
{
    std::string names;
    for (const Gradient& gradient : Gradients()) {
        if (!names.empty())
            names += ", ";
        names += gradient.name;
    }
    return names;
}

std::variant<PaletteChoice, std::string> ParsePaletteChoice(std::string_view text)
{
    // Without a colon this is npos, and substr then takes the whole text as the name.
    const size_t colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    const Gradient* gradient = GradientNamed(name);
    if (gradient == nullptr)
        return "no palette is named '" + std::string(name) + "': the palettes are " + PaletteNames();
    if (colon == std::string_view::npos)
        return PaletteChoice{std::string(name), gradient->defaultPeriod};
    const std::string_view periodText = text.substr(colon + 1);
    uint32_t period = 0;
    const auto [end, error] = std::from_chars(periodText.data(), periodText.data() + periodText.size(), period);
    // The number must use up the whole text, so "64x" is refused, and so is 0, which would leave a
    // cycle without colours.
    if (periodText.empty() || periodText[0] < '0' || periodText[0] > '9' || error != std::errc() ||
        end != periodText.data() + periodText.size() || period < 1 || period > kLongestPalettePeriod)
        return "the palette's period '" + std::string(periodText) + "' is not a whole number of steps from 1 to " +
               std::to_string(kLongestPalettePeriod);
    return PaletteChoice{std::string(name), period};
}

std::string PaletteText(const PaletteChoice& choice)
{
    return choice.name + ":" + std::to_string(choice.period);
}

uint32_t GradientColorAt(const Gradient& gradient, uint64_t numerator, uint64_t denominator)
{
    assert(denominator > 0 && numerator <= denominator && gradient.stops.size() >= 2);
    const auto stops = gradient.stops;
    // The segment [stops[i].at, stops[i + 1].at) holding numerator / denominator, the last one closed.
    size_t i = 0;
    // Both sides are multiplied by the denominator, so nothing is rounded. Stopping at the last
    // segment keeps stops[i + 1] valid at position 1.
    while (i + 2 < stops.size() && stops[i + 1].at * denominator <= numerator * kGradientSpan)
        ++i;
    const uint64_t span = uint64_t(stops[i + 1].at - stops[i].at) * denominator;
    const uint64_t into = numerator * kGradientSpan - stops[i].at * denominator;
    uint32_t color = 0;
    for (const int shift : {16, 8, 0}) {
        // For "fire" at 1/2, span is 7618 and into 2698, so green is (255 * 2698 + 3809) / 7618 =
        // 90.
        const uint64_t mixed =
            (Channel(stops[i].color, shift) * (span - into) + Channel(stops[i + 1].color, shift) * into + span / 2) / span;
        color |= uint32_t(mixed) << shift;
    }
    return color;
}

// For an adder above kColorCount the ceiling wraps, but it is read only where countsSteps_ is
// true, as is adder_ as a divisor.
PaletteColors::PaletteColors(const PaletteChoice& choice, uint32_t adder)
    : countsSteps_(adder >= 1 && adder <= kColorCount - 1), adder_(adder), ceiling_(kColorCount - adder)
{
    const Gradient* gradient = GradientNamed(choice.name);
    assert(gradient != nullptr && choice.period >= 1 && choice.period <= kLongestPalettePeriod);
    const uint64_t period = choice.period;
    cycle_.reserve(period);
    // There and back with period 64, steps 16 and 48 both take position 32/64 and step 32 the last
    // stop.
    for (uint64_t step = 0; step < period; ++step)
        cycle_.push_back(gradient->thereAndBack ? GradientColorAt(*gradient, std::min(2 * step, 2 * (period - step)), period)
                                                : GradientColorAt(*gradient, step, period));
}
