// Why every pixel of a drawing came out of one colour, for the note that tells the user so.
#pragma once

#include "fractal/fields/draw_params.h"
#include "fractal/fields/views.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The likeliest reason, as the end of a sentence, for a drawing of the view with the parameters (its
// presets applied) at the size whose every pixel has the colour value `color`.
std::string OneColorReason(View view, const DrawParameters& params, uint32_t color);

// The colour value as the note writes it: "#FFE5AA".
std::string ColorText(uint32_t color);

// The colour value of every pixel (opaque ARGB), when they all have one; none for no pixels.
std::optional<uint32_t> OnlyColor(std::span<const uint32_t> pixels);
