// The page that opens a pyramid from its own folder: index.html, filled in for the picture, and the
// viewer (OpenSeadragon's script and button images, as the explorer serves them) beside it.
#pragma once

#include "renderer/picture/picture_request.h"

#include <string>
#include <vector>

struct PageFile {
    std::string path; // in the pyramid's folder: "index.html", "openseadragon/openseadragon.min.js", ...
    std::string bytes;
};

// The page's files for the pyramid of the picture, whose files are named `name`.
std::vector<PageFile> PyramidPage(const Picture& picture, const std::string& name);
