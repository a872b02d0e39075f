// The process-wide drawing parameters and stop flag that the click handlers and renderers share.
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

// Written by the click handlers and the renderers' presets, never reset.
extern DrawParameters DrawParams;

// Set by a double-click on any picture; a drawing clears it at its start and ends when it is set.
extern bool StopRequested;
