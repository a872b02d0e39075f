// The progressive drawing frame every view runs: draw column by column, show the picture every 40
// columns while the window handles its events, and stop on request.
#pragma once

#include "fractal/engine/drawing_engine.h"
#include "fractal/engine/drawing_workers.h"
#include "fractal/fields/draw_params.h"
#include "fractal/frame/drawing_host.h"
#include "fractal/fields/views.h"

inline constexpr uint32_t kColumnsPerBlock = 40;

// Draws the view into its bitmap on the workers: applies the view's presets to `params`, clears
// `stopRequested` and draws with what `params` then holds, until the last column or until a pump
// sets `stopRequested`.
void RunFrame(View view, DrawParameters& params, bool& stopRequested, DrawingWorkers& workers, DrawingHost& host);

// The frame's column loop over a mapped bitmap, with the engine of a drawing set up already: block
// after block into the bitmap, showing it and pumping events every 40 columns, until the last column
// or until a pump sets `stopRequested`; the bitmap ends unmapped.
void DrawBlocks(DrawingEngine& engine, PixelTarget& bitmap, DrawingHost& host, const bool& stopRequested);
