// The palettes' gradients, written out once with where each comes from (gradient_table.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Stop positions run from 0 to kGradientSpan: 0.6425 is 6425.
inline constexpr uint32_t kGradientSpan = 10000;

struct GradientStop {
    uint32_t at;    // from 0 to kGradientSpan
    uint32_t color; // 0xRRGGBB
};

// A gradient runs from its first stop (at 0) to its last (at kGradientSpan). A cyclic palette goes
// once through a loop (its last stop the colour of its first), or through a sequential map there
// and back, so that no cycle ends in a seam.
struct Gradient {
    std::string_view name;
    std::span<const GradientStop> stops;
    bool thereAndBack;
    uint32_t defaultPeriod; // steps a cycle
};

std::span<const Gradient> Gradients();
