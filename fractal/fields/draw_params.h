// A drawing's parameters: the plane window, the constant, the counter's limit and step.
#pragma once

#include <cstdint>

struct DrawParameters {
    double xmin = 0.0;
    double xmax = 0.0;
    double ymin = 0.0;
    double ymax = 0.0;
    double p = 0.0;
    double q = 0.0;
    uint32_t n = 0;
    uint32_t adder = 0;
};
