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

// Why every pixel of the deep picture has the one colour `color`, as OneColorReason tells it
// (renderer/picture/one_color.h) from the exact edges rather than their doubles.
std::string DeepOneColorReason(const DeepPicture& picture, uint32_t adder, uint32_t color);

// For --time: the steps followed in doubles one by one and in bulk, per second of the given drawing
// time, and the pixels finished in many bits.
void ReportDeepCounts(const DeepPicture& picture, std::chrono::duration<double> drawing);
