// What the renderer's commands share about deep Mandelbrot pictures: the line that says a picture is
// drawn deep, its bands, and its counts for --time.
#pragma once

#include "renderer/picture/band_drawing.h"

#include "fractal/deep/deep_picture.h"

#include <functional>

// Writes "drawing deep: WIDTH wide, BITS bits, a reference orbit of N steps (T s)" on standard error.
void NoteDeepDrawing(const DeepPicture& picture);

// The bands of the deep picture, drawn on `threads` threads; calls `afterBand` after each.
BandDrawer DeepBands(DeepPicture& picture, unsigned threads, const std::function<void()>& afterBand);

// For --time: the steps followed in doubles, per second of the given drawing time, and the pixels
// finished in many bits.
void ReportDeepCounts(const DeepPicture& picture, std::chrono::duration<double> drawing);
