// What the command line asks of a film: its frames, its last frame's fields, which frames to draw.
#pragma once

#include "fractal/fields/field_texts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct FrameRange {
    uint32_t first = 0;
    uint32_t last = 0; // included
};

struct FilmRequest {
    uint32_t frames = 0;
    ViewFields last;                                      // the first frame's fields with the --to texts
    std::vector<std::pair<std::string, std::string>> to; // the --to fields and texts, as given
    std::optional<FrameRange> only;                       // none: every frame
    bool keepExisting = false;
    bool listFrames = false;
};
