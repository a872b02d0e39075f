// Writing a picture as an 8-bit RGB PNG, compressed on every processor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Takes the file's bytes in order; returns false when they could not be written.
using ByteSink = std::function<bool(const uint8_t* bytes, size_t size)>;

// Writes opaque ARGB pixels, row after row, as a PNG without alpha: every row unfiltered, the rows
// cut into pieces that are deflated in parallel at the fastest level and joined into one zlib stream.
// Returns false as soon as the sink fails (or, with errno ENOMEM, when the compressor gets no memory).
bool WritePng(const uint32_t* pixels, uint32_t width, uint32_t height, const ByteSink& sink);
