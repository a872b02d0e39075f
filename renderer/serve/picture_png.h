// A picture drawn into PNG bytes in memory, exactly the file that the renderer writes for it.
#pragma once

#include "renderer/picture/picture_request.h"

#include "fractal/engine/drawing_workers.h"

#include <optional>
#include <string>

struct PicturePng {
    std::string png;
    std::optional<std::string> oneColor; // why every pixel has one colour, when they all have
};

// Draws the picture on the workers in the renderer's bands, into the renderer's PNG with its text
// chunks (`software` as the renderer's own: "kvirlamo-render VERSION").
PicturePng DrawPicturePng(const Picture& picture, const std::string& software, DrawingWorkers& workers);

// The steps that the drawing of the picture may take at most: its depth for every pixel.
double MostSteps(const Picture& picture);
