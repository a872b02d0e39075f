// Reading back a PNG as the renderer writes it, checked all through: every chunk's CRC, the header of
// an 8-bit RGB picture, the text chunks, and the image data inflated (unfiltered rows, as many as the
// height, the stream's end and its Adler-32). The join reads parts with it, and --keep-existing
// asks it whether a part or a frame is already complete.
#pragma once

#include "renderer/png/png_container.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// A PNG's chunks up to its image data.
struct PngStart {
    std::string path;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<PngText> texts;   // in the file's order
    long dataOffset = 0;          // of the first IDAT chunk's data
    uint32_t firstDataLength = 0; // of the first IDAT chunk
};

// Reads the file's chunks up to its image data; throws the file's PngFault.
PngStart ReadPngStart(const std::string& path);

// Hands the file's image data to `take` a block at a time, then runs `afterChunk` once each IDAT
// chunk's CRC is checked, up to the end chunk, which must end the file. Throws the file's PngFault,
// or what `take` throws.
void ReadImageData(const PngStart& start, const std::function<void(std::span<const uint8_t>)>& take,
                   const std::function<void()>& afterChunk);

// Checks the image data all through: its CRCs, its deflate data, its rows (unfiltered, as many as the
// height), its Adler-32 and, for a joinable stream, its end. Returns the rows' Adler-32; throws the
// file's PngFault, or zlib's.
uint32_t CheckImageData(const PngStart& start, StreamEnd end);

// Whether the file is a complete and undamaged PNG such as a PngStream with these arguments writes:
// of this size, with exactly these text chunks (so of the same program and version), and ending so.
bool IsCompletePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<PngText>& texts,
                   StreamEnd end);
