// What a command asks of one picture: which picture, drawn whole or in part, written where, on which
// workers.
#pragma once

#include "renderer/workers/worker_choice.h"

#include "fractal/fields/draw_params.h"
#include "fractal/fields/field_texts.h"
#include "fractal/fields/views.h"
#include "fractal/palettes/palette.h"

#include <cstdint>
#include <optional>
#include <string>

// The picture itself: the view, its fields' texts, its size and, for the Mandelbrot view, its palette.
struct Picture {
    View view = View::Mandelbrot;
    ViewFields fields;
    PictureSize size{};
    std::optional<PaletteChoice> palette{}; // none: the colour values are the colours
};

struct PartChoice {
    uint32_t index = 0; // K of --part K/N, from 0
    uint32_t count = 1; // N
};

struct PictureRequest {
    Picture picture;
    std::string output; // a PNG file, a device or FIFO, or "-" for standard output
    WorkerChoice workers;
    bool reportTime = false;
    std::optional<PartChoice> part; // none: the whole picture
    bool keepExisting = false;      // a part or frame file already complete and of this picture stays
};

// The command line's words that draw the whole picture: the view, every field as FIELD=TEXT (quoted
// for a shell where needed), the size and the palette when there is one.
std::string PictureCommand(const Picture& picture);

// The palette's colours for a drawing of the picture with the given adder; none without a palette.
std::optional<PaletteColors> PictureColors(const Picture& picture, uint32_t adder);
