// The progressive drawing frame every view runs: draw column by column, show the picture every 40
// columns while the window handles its events, and stop on request.
#pragma once

#include "fractal/engine/drawing_engine.h"
#include "fractal/frame/drawing_host.h"
#include "fractal/fields/views.h"

inline constexpr uint32_t kColumnsPerBlock = 40;

// Draws the view with the parameters in DrawParams (after the view's presets) into its bitmap.
void RunFrame(View view, DrawingHost& host);

// The frame's column loop over a mapped bitmap, with the engine of a drawing set up already: block
// after block into the bitmap, showing it and pumping events every 40 columns, until the last column
// or a stop; the bitmap ends unmapped.
void DrawBlocks(DrawingEngine& engine, PixelTarget& bitmap, DrawingHost& host);

void DrawMandelbrot(DrawingHost& host);
void DrawJulia(DrawingHost& host);
void DrawDragon(DrawingHost& host);
