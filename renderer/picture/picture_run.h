// Carrying out what a command asks of one picture: drawing it, or a part of it, into a PNG.
#pragma once

#include "renderer/picture/picture_request.h"

#include <string>

// Draws the request's picture; returns the program's exit status, having written any error as one
// line on standard error.
int RunRender(const PictureRequest& request, const std::string& version);
