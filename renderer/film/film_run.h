// Carrying out a film that a command asks for: listing its frames' fields, or drawing its frames
// into numbered PNG files or one PNG stream.
#pragma once

#include "renderer/film/film_request.h"

#include <string>

// Draws or lists the request's film; returns the program's exit status, having written any error as
// one line on standard error and left every frame that was complete.
int RunFilm(const FilmRequest& request, const std::string& version);
