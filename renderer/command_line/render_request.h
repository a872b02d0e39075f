// Reading the headless renderer's command line into what it is asked to do: draw a picture or a part
// of one, draw or list a film, join parts, serve the explorer, or draw a pyramid of tiles.
#pragma once

#include "renderer/film/film_request.h"
#include "renderer/parts/join_run.h"
#include "renderer/picture/picture_request.h"
#include "renderer/serve/serve_request.h"
#include "renderer/tiles/tiles_request.h"

#include <string>
#include <variant>
#include <vector>

// What the command line asks for instead of a picture.
enum class RenderInfo { Help, Version };

using CommandRequest =
    std::variant<PictureRequest, FilmRequest, JoinRequest, ServeRequest, TilesRequest, RenderInfo, std::string>;

// The request, what is asked for instead, or the one-line reason why the arguments make neither.
CommandRequest ParseCommandLine(const std::vector<std::string>& arguments);
