// Carrying out a film that the command line asks for: listing its frames' fields, or drawing its
// frames into numbered PNG files or one PNG stream.
#pragma once

#include "tools/render_request.h"

#include <optional>
#include <string>

// Draws or lists the request's film; the one-line reason when it cannot, having left every frame
// that was complete.
std::optional<std::string> RunFilm(const RenderRequest& request);
