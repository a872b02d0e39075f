// The PNG container as the renderer writes and reads it: the signature, chunks (length, type, data,
// CRC) in big-endian numbers, the header of an 8-bit RGB picture, text chunks, the zlib stream's
// header and ends; and why reading or writing one failed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Takes the file's bytes in order; returns false when they could not be written.
using ByteSink = std::function<bool(const uint8_t* bytes, size_t size)>;

// Why reading or writing a PNG stopped.
struct PngFault {
    enum class Kind {
        File,        // a file read is not the PNG it should be
        Output,      // the sink took no more bytes
        OutOfMemory, // zlib found no memory
        Zlib,        // zlib failed otherwise
    };
    Kind kind = Kind::File;
    std::string path;   // File: the file at fault; none when the fault is of several files together
    std::string detail; // File: what is wrong with it ("is truncated"); Zlib: zlib's message

    // The sink refused the bytes (the output's own error says why).
    static PngFault Refused() { return {Kind::Output, {}, {}}; }
    static PngFault OfFile(const std::string& path, const std::string& what) { return {Kind::File, path, what}; }

    bool operator==(const PngFault&) const = default;
};

// A zlib status other than success as a fault: out of memory for Z_MEM_ERROR.
PngFault ZlibFault(int status, const char* message);
// The message that says why writing `target` (named as a message names it: quoted, or "standard
// output") stopped: the output's own error when the sink refused the bytes, zlib's fault otherwise.
std::string WriteFaultMessage(const PngFault& fault, const std::string& target, const std::string& outputError);

// A text chunk: tEXt for a Latin-1 text, iTXt for UTF-8.
struct PngText {
    std::string keyword;
    std::string text;
    bool utf8 = false;

    bool operator==(const PngText&) const = default;
};

inline constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The zlib header of a stream made with a 32 KB window at the fastest level.
inline constexpr std::array<uint8_t, 2> kZlibHeader = {0x78, 0x01};
inline constexpr size_t kAdlerBytes = 4;

// How a picture's deflate stream ends. A joinable one ends with a sync flush (an empty stored block)
// and then an empty final block, so that its blocks, less the final one, can be followed by another
// stream's blocks.
enum class StreamEnd { Whole, Joinable };
inline constexpr std::array<uint8_t, 4> kSyncFlushBlock = {0x00, 0x00, 0xFF, 0xFF};
inline constexpr std::array<uint8_t, 2> kEmptyFinalBlock = {0x03, 0x00}; // with the fixed codes

void PutBigEndian(uint8_t* bytes, uint32_t value);
uint32_t BigEndian(const uint8_t* bytes);

// Writes a chunk whose data is the parts one after another, each straight from where it lies.
bool WritePngChunk(const ByteSink& sink, std::string_view type, std::initializer_list<std::span<const uint8_t>> parts);
// Writes the signature, the header of an 8-bit RGB picture and the text chunks.
bool WritePngStart(const ByteSink& sink, uint32_t width, uint32_t height, const std::vector<PngText>& texts);

// The chunk data of a text chunk, and back from a tEXt or an uncompressed iTXt chunk's data; none
// for data that is no such chunk's.
std::vector<uint8_t> PngTextData(const PngText& text);
std::optional<PngText> ParsePngText(std::string_view type, std::span<const uint8_t> data);

// The width and height in an IHDR chunk's data, when it is that of an 8-bit RGB picture without
// interlacing, as the renderer writes.
std::optional<std::pair<uint32_t, uint32_t>> ReadRgb8Header(std::span<const uint8_t> data);

// Reads a PNG file's chunks one by one, checking each one's CRC; every fault is thrown as a PngFault
// of the file.
class PngChunkReader {
public:
    // Opens the file at the given offset.
    explicit PngChunkReader(const std::string& path, long offset = 0);

    PngFault Damaged(const std::string& what) const { return PngFault::OfFile(path_, what); }

    // Reads and checks the signature.
    void ReadSignature();
    // The next chunk's type and length; its data follows.
    std::string NextChunk(uint32_t& length);
    // Reads `size` bytes of the chunk's data.
    void ReadData(uint8_t* bytes, size_t size);
    // Reads the chunk's CRC and checks it against what was read of it.
    void CheckCrc(std::string_view type);
    // Where the next byte is read.
    long Offset();
    // Throws unless the file ends here.
    void ExpectEnd();
    // Starts the CRC of a chunk whose length and type were read before the reader was opened at its data.
    void ResumeChunk(std::string_view type);

private:
    void Read(uint8_t* bytes, size_t size);

    std::string path_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    unsigned long crc_ = 0;
};
