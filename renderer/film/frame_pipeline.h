// Draws a film's frames one after another on the film's workers, each handed complete to a writer
// thread that compresses and writes it while the next frame is drawn.
#pragma once

#include "fractal/engine/drawing_workers.h"
#include "fractal/fields/field_texts.h"
#include "fractal/fields/views.h"
#include "fractal/frame/memory_target.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// Writes one complete frame, on the writer thread; false stops the film.
using WriteFrame = std::function<bool(uint32_t frame, const MemoryTarget& pixels)>;
// Shows how far the film has come, in frames drawn (a fraction for the frame being drawn); called
// on the drawing thread at least every kTimeBetweenProgress while a frame is drawn.
using ShowFilmProgress = std::function<void(double framesDrawn)>;

struct FilmDrawn {
    bool written = false; // false: a write failed, and the frames after it were not drawn
    std::chrono::duration<double> drawing{}; // the frames' drawing alone, added up
};

// Draws `frames` in order on the workers, each from its fields as a drawing of the view of the given
// size would, and writes each with `write` while the next one is drawn.
FilmDrawn DrawFrames(View view, PictureSize size, const std::vector<uint32_t>& frames,
                     const std::function<ViewFields(uint32_t frame)>& fieldsOf, const WriteFrame& write,
                     const ShowFilmProgress& progress, DrawingWorkers& workers);
