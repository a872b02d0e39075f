// Carrying out `kvirlamo-render tiles`: the pyramid's description and page, and its tiles, each level
// drawn as the picture of its own size, in bands, cut into tiles.
#pragma once

#include "renderer/tiles/tiles_request.h"

#include <string>

// Writes the request's pyramid, or its part of it; returns the program's exit status, having written
// any error as one line on standard error.
int RunTiles(const TilesRequest& request, const std::string& version);
