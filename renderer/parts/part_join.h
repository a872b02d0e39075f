// Joining the parts of a picture, each a PNG of its own, into the whole picture without compressing
// anything again.
#pragma once

#include "renderer/picture/picture_record.h"
#include "renderer/png/png_stream.h"

#include <optional>
#include <string>
#include <vector>

// Checks that the parts, given in any order, belong to one picture and cover each of its rows once,
// then writes the whole picture into the sink: the parts' deflate blocks spliced into one zlib
// stream, each part's chunks checked against their CRCs and its stream inflated on the way to check
// its data and Adler-32. None on success; otherwise the one line that says which file has which
// fault (or, for a failed write, that the sink failed: then it is "").
std::optional<std::string> JoinParts(const std::vector<std::string>& parts, const ByteSink& sink);

// Whether the file is a part that the join would take as the recorded part of the recorded picture,
// drawn by the recorded program: complete, undamaged, and with these text chunks.
bool IsCompletePart(const std::string& path, const PictureRecord& record);

// The text chunks before the image data of a whole PNG file (each text chunk's CRC checked, every
// chunk there up to its end chunk); none for a file that cannot be read, is no PNG or is cut short.
std::optional<std::vector<PngText>> ReadWholePngTexts(const std::string& path);
