// The PNG container as the renderer writes and reads it: signature, chunks, header, text chunks.
#include "png_container.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

namespace {

// 8-bit samples, colour type 2 (RGB), deflate, adaptive filtering (here: every row type 0), no interlace.
constexpr std::array<uint8_t, 5> kRgb8Format = {8, 2, 0, 0, 0};

} // namespace

// A null message, as zlib leaves when it has none, is replaced by zError's text for the status;
// lack of memory is kept apart because WriteFaultMessage words it without zlib.
PngFault ZlibFault(int status, const char* message)
{
    if (status == Z_MEM_ERROR)
        return {PngFault::Kind::OutOfMemory, {}, {}};
    return {PngFault::Kind::Zlib, {}, message ? message : zError(status)};
}

std::string WriteFaultMessage(const PngFault& fault, const std::string& target, const std::string& outputError)
{
    switch (fault.kind) {
    case PngFault::Kind::Output:
        return "cannot write " + target + ": " + outputError;
    case PngFault::Kind::OutOfMemory:
        return "out of memory while writing " + target;
    case PngFault::Kind::Zlib:
        return "zlib failed while writing " + target + ": " + fault.detail;
    // A file fault's detail is the whole message, so neither target nor output error is added.
    case PngFault::Kind::File:
        break;
    }
    return fault.detail;
}

// Highest byte first: 4000, or 0x0FA0, becomes 00 00 0F A0.
void PutBigEndian(uint8_t* bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        *bytes++ = uint8_t(value >> shift);
}

uint32_t BigEndian(const uint8_t* bytes)
{
    // Widened before the shift, since a byte of 0x80 or more moved up 24 places does not fit an
    // int.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The parts are written one after another as one chunk's data, so a caller needs no joined copy.
// Returns false at the first write the sink refuses, leaving the chunk cut short.
bool WritePngChunk(const ByteSink& sink, std::string_view type, std::initializer_list<std::span<const uint8_t>> parts)
{
    assert(type.size() == 4);
    size_t length = 0;
    for (const std::span<const uint8_t> part : parts)
        length += part.size();
    std::array<uint8_t, 8> lengthAndType{};
    std::array<uint8_t, 4> crcBytes{};
    PutBigEndian(lengthAndType.data(), uint32_t(length));
    std::memcpy(lengthAndType.data() + 4, type.data(), 4);
    // The CRC covers type and data but not the length.
    uLong crc = crc32(0, lengthAndType.data() + 4, 4);
    for (const std::span<const uint8_t> part : parts)
        if (!part.empty()) // crc32 of a null buffer is the starting value, not the running one
            crc = crc32(crc, part.data(), uInt(part.size()));
    PutBigEndian(crcBytes.data(), uint32_t(crc));

    if (!sink(lengthAndType.data(), lengthAndType.size()))
        return false;
    for (const std::span<const uint8_t> part : parts)
        if (!part.empty() && !sink(part.data(), part.size()))
            return false;
    return sink(crcBytes.data(), crcBytes.size());
}

bool WritePngStart(const ByteSink& sink, uint32_t width, uint32_t height, const std::vector<PngText>& texts)
{
    std::array<uint8_t, 13> header{};
    PutBigEndian(header.data(), width);
    PutBigEndian(header.data() + 4, height);
    std::ranges::copy(kRgb8Format, header.begin() + 8);
    if (!sink(kPngSignature.data(), kPngSignature.size()) || !WritePngChunk(sink, "IHDR", {header}))
        return false;
    // Written in the given order, which IsCompletePng compares too.
    for (const PngText& text : texts)
        if (!WritePngChunk(sink, text.utf8 ? "iTXt" : "tEXt", {PngTextData(text)}))
            return false;
    return true;
}

std::vector<uint8_t> PngTextData(const PngText& text)
{
    std::vector<uint8_t> data(text.keyword.begin(), text.keyword.end());
    data.push_back(0);
    if (text.utf8) // not compressed, no language tag, no translated keyword
        data.insert(data.end(), {0, 0, 0, 0});
    data.insert(data.end(), text.text.begin(), text.text.end());
    return data;
}

// Undoes PngTextData; none when a terminating zero is missing, the type is another or an iTXt is
// compressed. The language tag and translated keyword are passed over and not kept.
std::optional<PngText> ParsePngText(std::string_view type, std::span<const uint8_t> data)
{
    const auto keywordEnd = std::ranges::find(data, 0);
    if (keywordEnd == data.end() || (type != "tEXt" && type != "iTXt"))
        return std::nullopt;
    auto text = keywordEnd + 1;
    const bool utf8 = type == "iTXt";
    if (utf8) {
        // compression flag, method, language tag and its end, translated keyword and its end
        if (data.end() - text < 2 || *text != 0)
            return std::nullopt;
        text += 2;
        for (int ends = 0; ends < 2; ++ends) {
            // On what PngTextData writes, 0 0 0 0 and the text, the skip above leaves two zeros:
            // each turn finds one and steps past it, so the iterator ends at the text's first
            // byte.
            text = std::find(text, data.end(), 0);
            if (text == data.end())
                return std::nullopt;
            ++text;
        }
    }
    return PngText{std::string(data.begin(), keywordEnd), std::string(text, data.end()), utf8};
}

std::optional<std::pair<uint32_t, uint32_t>> ReadRgb8Header(std::span<const uint8_t> data)
{
    // The size is tested first because subspan(8) needs at least 8 bytes.
    if (data.size() != 13 || !std::ranges::equal(data.subspan(8), kRgb8Format))
        return std::nullopt;
    return std::pair{BigEndian(data.data()), BigEndian(data.data() + 4)};
}

PngChunkReader::PngChunkReader(const std::string& path, long offset)
    : path_(path), file_(std::fopen(path.c_str(), "rb"), std::fclose)
{
    if (!file_ || std::fseek(file_.get(), offset, SEEK_SET) != 0)
        throw Damaged(std::string("cannot be opened: ") + std::strerror(errno));
}

void PngChunkReader::Read(uint8_t* bytes, size_t size)
{
    // A short read without an error is the file's end, so it counts as truncation.
    if (std::fread(bytes, 1, size, file_.get()) == size)
        return;
    if (std::ferror(file_.get()))
        throw Damaged(std::string("cannot be read: ") + std::strerror(errno));
    throw Damaged("is truncated");
}

void PngChunkReader::ReadSignature()
{
    std::array<uint8_t, kPngSignature.size()> signature{};
    // Not through Read: a file shorter than the signature is no PNG rather than a truncated one.
    const size_t read = std::fread(signature.data(), 1, signature.size(), file_.get());
    if (std::ferror(file_.get()))
        throw Damaged(std::string("cannot be read: ") + std::strerror(errno));
    if (read != signature.size() || signature != kPngSignature)
        throw Damaged("is not a PNG");
}

std::string PngChunkReader::NextChunk(uint32_t& length)
{
    uint8_t header[8];
    Read(header, sizeof header);
    length = BigEndian(header);
    // PNG limits a length to 2^31 - 1.
    if (length > 0x7FFFFFFFu)
        throw Damaged("is damaged: a chunk length is too large");
    // Starts the chunk's CRC with its type; ReadData carries it on and CheckCrc compares it, so
    // all the data has to pass through ReadData in between.
    crc_ = crc32(0, header + 4, 4);
    return std::string(reinterpret_cast<const char*>(header + 4), 4);
}

// For a reader opened at a chunk's data: puts the CRC where NextChunk would have left it.
void PngChunkReader::ResumeChunk(std::string_view type)
{
    assert(type.size() == 4);
    crc_ = crc32(0, reinterpret_cast<const uint8_t*>(type.data()), 4);
}

void PngChunkReader::ReadData(uint8_t* bytes, size_t size)
{
    Read(bytes, size);
    // With no bytes the pointer may be null, for which crc32 would return its starting value and
    // lose the sum so far.
    if (size > 0)
        crc_ = crc32(crc_, bytes, uInt(size));
}

void PngChunkReader::CheckCrc(std::string_view type)
{
    uint8_t stored[4];
    Read(stored, sizeof stored);
    if (BigEndian(stored) != uint32_t(crc_))
        throw Damaged("is damaged: the CRC of its " + std::string(type) + " chunk is wrong");
}

long PngChunkReader::Offset()
{
    return std::ftell(file_.get());
}

void PngChunkReader::ExpectEnd()
{
    // Reading one byte more is what shows the end, as stdio does not report it before.
    if (std::fgetc(file_.get()) != EOF)
        throw Damaged("is damaged: bytes follow its end");
}
