// A film's path of fields: the field texts of every frame, from the first frame's fields to the last's.
#pragma once

#include "renderer/film/exact_zoom.h"

#include "fractal/fields/draw_params.h"
#include "fractal/fields/field_texts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

// How the fields move from the first frame to the last, each read as the view reads it:
// - the Mandelbrot window zooms at a constant speed: each frame's width is the frame before's times
//   one ratio, and its height likewise with a ratio of its own, about the point that stays in place
//   on the screen; an axis whose size does not change (a pan) moves its edges in equal steps;
// - the Julia and dragon constants (P, Q, Pd, Qd) move in equal steps;
// - the counts (adderEd, N, Jaddered, Daddered) move geometrically, rounded to whole numbers; from or
//   to 0, where no ratio leads, in equal steps.
// A field whose text is the same at both ends keeps that text in every frame; the first and the last
// frame have the texts given; the other frames' moving fields are the shortest texts that read back
// as their values exactly.
// A Mandelbrot zoom whose first or last frame lies past the doubles (see NeedsDeepDrawing) works its
// edges out in many bits instead (exact_zoom.h), each frame's written with the digits it needs.
class FieldPath {
public:
    // The path over `frames` frames of pictures of `size`, or the one-line reason why it cannot be
    // followed.
    static std::variant<FieldPath, std::string> Make(const ViewFields& first, const ViewFields& last,
                                                      uint32_t frames, PictureSize size);

    uint32_t FrameCount() const { return frames_; }
    // The fields of frame `index`, from 0 to FrameCount() - 1.
    ViewFields Frame(uint32_t index) const;

private:
    FieldPath(const ViewFields& first, const ViewFields& last, uint32_t frames);

    ViewFields first_;
    ViewFields last_;
    uint32_t frames_;
    // The values the fields of the first and the last frame read as.
    DrawParameters from_;
    DrawParameters to_;
    // The logarithm of the ratio of the last frame's width (height) to the first's; 0 for a pan.
    double widthLogRatio_ = 0.0;
    double heightLogRatio_ = 0.0;
    // The Mandelbrot window's zoom in many bits, for a film past the doubles.
    std::shared_ptr<const ExactZoom> exactZoom_;
};
