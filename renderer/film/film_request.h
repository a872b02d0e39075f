// What a command asks of a film: its frames from the first frame's fields to the last's, which of
// them, and whether to list them or draw them.
#pragma once

#include "renderer/picture/picture_request.h"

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
    // The first frame's picture, and how every frame is drawn and written: its output is the frame
    // files' pattern, or "-" for one PNG stream; it has no part.
    PictureRequest first;
    uint32_t frames = 0;
    ViewFields last;                                      // the first frame's fields with the --to texts
    std::vector<std::pair<std::string, std::string>> to; // the --to fields and texts, as given
    std::optional<FrameRange> only;                       // none: every frame
    bool listFrames = false;
};
