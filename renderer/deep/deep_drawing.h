// What the renderer's commands share about deep Mandelbrot pictures: the line that says a picture is
// drawn deep, its bands, and its counts for --time.
#pragma once

#include "renderer/picture/band_drawing.h"

#include "fractal/deep/deep_picture.h"

#include "fractal/fields/field_texts.h"

#include <functional>
#include <string>
#include <variant>

// The window of a Mandelbrot picture past the doubles (NeedsDeepDrawing), read exactly; nothing for a
// picture that doubles draw; or the one-line reason why it cannot be drawn.
std::variant<std::monostate, DeepWindow, std::string> DeepWindowOf(View view, const ViewFields& fields, PictureSize size);

// Writes "drawing deep: WIDTH wide, BITS bits, a reference orbit of N steps (T s)" on standard error.
void NoteDeepDrawing(const DeepPicture& picture);

// The bands of the deep picture, drawn on `threads` threads; calls `afterBand` after each.
BandDrawer DeepBands(DeepPicture& picture, unsigned threads, const std::function<void()>& afterBand);

// For --time: the steps followed in doubles, per second of the given drawing time, and the pixels
// finished in many bits.
void ReportDeepCounts(const DeepPicture& picture, std::chrono::duration<double> drawing);
