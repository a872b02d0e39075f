// The explorer's page and viewer, built into the program (cmake/EmbedFiles.cmake writes the table).
#pragma once

#include <span>
#include <string_view>

struct EmbeddedFile {
    std::string_view path; // the URL path that serves it: "/", "/index.html", "/openseadragon/..."
    std::string_view type; // its content type
    std::string_view bytes;
};

std::span<const EmbeddedFile> EmbeddedFiles();
