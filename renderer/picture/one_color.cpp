// Why every pixel of a drawing came out of one colour, for the note that tells the user so.
#include "one_color.h"

#include "fractal/fields/field_texts.h"
#include "fractal/rules/pixel_colors.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The view's adder: the last of its count fields.
std::string AdderName(View view)
{
    const auto facts = FieldFactsOf(view);
    return std::find_if(facts.rbegin(), facts.rend(), [](const FieldFacts& field) { return !field.real; })->name;
}

std::string MandelbrotReason(const DrawParameters& params, uint32_t color)
{
    if (params.xmin == params.xmax)
        return "the window has no width (X0 = X1)";
    if (params.ymin == params.ymax)
        return "the window has no height (Y0 = Y1)";
    // z starts at 0 and is c after the first step; a point outside |c| <= 2 stops at the next test.
    if (color == MandelbrotColorAfter(2, params.adder))
        return "every point escaped at once: the window lies wholly outside the set, which lies within |c| <= 2";
    return "a deep window needs more steps than the adder allows (about 16777215 / adder): try a smaller " +
           AdderName(View::Mandelbrot);
}

} // namespace

std::string OneColorReason(View view, const DrawParameters& params, uint32_t color)
{
    switch (view) {
    case View::Mandelbrot:
        break;
    case View::Julia:
        return "try another constant, or more steps: a larger N or a smaller " + AdderName(view);
    case View::Dragon:
        return "try another constant, or more steps: a smaller " + AdderName(view);
    }
    return MandelbrotReason(params, color);
}

std::string ColorText(uint32_t color)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", unsigned(color & 0xFFFFFF));
    return text;
}

std::optional<uint32_t> OnlyColor(std::span<const uint32_t> pixels)
{
    if (pixels.empty() || std::ranges::adjacent_find(pixels, std::not_equal_to<>()) != pixels.end())
        return std::nullopt;
    return pixels.front() & 0xFFFFFF;
}
