// Carrying out a film that the command line asks for: listing its frames' fields, or drawing its
// frames into numbered PNG files or one PNG stream.
#pragma once

#include "renderer/command_line/render_request.h"

#include <string>

// Draws or lists the request's film; returns the program's exit status, having written any error as
// one line on standard error and left every frame that was complete.
int RunFilm(const RenderRequest& request, const std::string& version);
