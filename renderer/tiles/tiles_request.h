// What `kvirlamo-render tiles` is asked for: the pyramid of one picture, whole or one part of its
// tiles, written into a folder.
#pragma once

#include "renderer/picture/picture_request.h"

#include <optional>
#include <string>

struct TilesRequest {
    Picture picture;    // the deepest level; every other level is the same picture at its own size
    std::string folder; // DIR: NAME.dzi, NAME_files/, index.html and the viewer go into it
    WorkerChoice workers;
    std::optional<PartChoice> part; // none: every tile
    bool keepExisting = false;      // a tile already complete and of this level's picture stays
    bool reportTime = false;
};
