// Joining the parts of a picture, each a PNG of its own, into the whole picture without compressing
// anything again.
#pragma once

#include "renderer/png/png_container.h"

#include <optional>
#include <string>
#include <vector>

// Checks that the parts, given in any order, belong to one picture drawn by one program and cover
// each of its rows once, then writes the whole picture into the sink: the parts' deflate blocks
// spliced into one zlib stream, each part checked all through on the way (its chunks' CRCs, its
// inflated rows and its Adler-32). None on success; otherwise a fault of a part (which part and
// what is wrong, or which rows no part has), of the sink, or of zlib.
std::optional<PngFault> JoinParts(const std::vector<std::string>& parts, const ByteSink& sink);
