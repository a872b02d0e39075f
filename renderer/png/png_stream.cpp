// Writing a picture as an 8-bit RGB PNG, a band of rows at a time, compressed while the next band is
// drawn.
//
// Threads. The caller's thread hands over bands of rows: it turns each into the PNG's raw rows and
// cuts them into pieces of about a megabyte, which it queues. Compressor threads claim the queued
// pieces in order and deflate each on its own, primed with the 32 KB of raw rows before it as the
// dictionary, and end it with a sync flush (the last one with the stream's end), so that the pieces
// joined make one deflate stream. One writer thread writes the file's start, then each piece as an
// IDAT chunk once it is compressed, in order, combining the Adler-32 of the whole from the pieces',
// then the file's end; it alone calls the sink. The caller waits while more than one band waits
// to be written, so that memory follows the band, not the picture.
//
// Memory. A piece's raw rows are read-only once queued. A piece's compressed data belongs to the
// compressor that claimed it until it marks it done, then to the writer; both with the mutex held.
#include "png_stream.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <optional>

namespace {

constexpr size_t kPieceBytes = size_t(1) << 20;
constexpr size_t kDictionaryBytes = 32768;
constexpr int kDeflateLevel = 1;
constexpr uint8_t kNoFilter = 0;
// 8-bit samples, colour type 2 (RGB), deflate, adaptive filtering (here: every row type 0), no interlace.
constexpr std::array<uint8_t, 5> kRgb8Format = {8, 2, 0, 0, 0};
// The zlib header of a stream made with a 32 KB window at the fastest level.
constexpr std::array<uint8_t, 2> kZlibHeader = {0x78, 0x01};
// Room for a sync flush's empty stored block and an empty final block beyond deflateBound.
constexpr size_t kFlushRoom = 32;

void PutBigEndian(uint8_t* bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        *bytes++ = uint8_t(value >> shift);
}

} // namespace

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

std::vector<uint8_t> PngTextData(const PngText& text)
{
    std::vector<uint8_t> data(text.keyword.begin(), text.keyword.end());
    data.push_back(0);
    if (text.utf8) // not compressed, no language tag, no translated keyword
        data.insert(data.end(), {0, 0, 0, 0});
    data.insert(data.end(), text.text.begin(), text.text.end());
    return data;
}

bool WritePngStart(const ByteSink& sink, uint32_t width, uint32_t height, const std::vector<PngText>& texts)
{
    std::array<uint8_t, 13> header{};
    PutBigEndian(header.data(), width);
    PutBigEndian(header.data() + 4, height);
    std::ranges::copy(kRgb8Format, header.begin() + 8);
    if (!sink(kPngSignature.data(), kPngSignature.size()) || !WritePngChunk(sink, "IHDR", {header}))
        return false;
    for (const PngText& text : texts)
        if (!WritePngChunk(sink, text.utf8 ? "iTXt" : "tEXt", {PngTextData(text)}))
            return false;
    return true;
}

// A band's raw rows, after as many raw bytes before them as the dictionary of its first piece takes.
struct PngStream::Band {
    std::vector<uint8_t> raw;
};

struct PngStream::Piece {
    std::shared_ptr<const Band> band;
    size_t begin = 0; // its raw bytes in the band
    size_t end = 0;
    uint32_t rows = 0;
    bool last = false;
    // Written by its compressor, then read by the writer.
    bool done = false;
    std::optional<std::vector<uint8_t>> deflated; // none when the compressor got no memory
    uLong adler = 0;
};

PngStream::PngStream(ByteSink sink, uint32_t width, uint32_t height, std::vector<PngText> texts, StreamEnd end,
                     unsigned compressors)
    : sink_(std::move(sink)), width_(width), height_(height), rowBytes_(size_t(width) * 3 + 1), texts_(std::move(texts)),
      end_(end)
{
    assert(width > 0 && height > 0 && compressors > 0);
    threads_.emplace_back([this] { Write(); });
    for (unsigned i = 0; i < compressors; ++i)
        threads_.emplace_back([this] { Compress(); });
}

PngStream::~PngStream()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    threads_.clear();
}

uint32_t PngStream::RowsPerPiece(uint32_t width)
{
    return uint32_t(std::max<size_t>(1, kPieceBytes / (size_t(width) * 3 + 1)));
}

bool PngStream::AddRows(const uint32_t* pixels, uint32_t rows)
{
    assert(rows <= height_ - rowsAdded_);
    auto band = std::make_shared<Band>();
    band->raw.resize(tail_.size() + size_t(rows) * rowBytes_);
    std::ranges::copy(tail_, band->raw.begin());
    uint8_t* out = band->raw.data() + tail_.size();
    for (uint32_t y = 0; y < rows; ++y) {
        *out++ = kNoFilter;
        const uint32_t* row = pixels + size_t(y) * width_;
        for (uint32_t x = 0; x < width_; ++x) {
            *out++ = uint8_t(row[x] >> 16);
            *out++ = uint8_t(row[x] >> 8);
            *out++ = uint8_t(row[x]);
        }
    }
    const size_t bandBytes = size_t(rows) * rowBytes_;
    std::deque<Piece> pieces;
    const uint32_t rowsPerPiece = RowsPerPiece(width_);
    for (uint32_t first = 0; first < rows; first += rowsPerPiece) {
        const uint32_t count = std::min(rowsPerPiece, rows - first);
        const size_t begin = tail_.size() + size_t(first) * rowBytes_;
        Piece& piece = pieces.emplace_back();
        piece.band = band;
        piece.begin = begin;
        piece.end = begin + size_t(count) * rowBytes_;
        piece.rows = count;
        piece.last = rowsAdded_ + first + count == height_;
    }
    tail_.assign(band->raw.end() - long(std::min(kDictionaryBytes, band->raw.size())), band->raw.end());

    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failed_ || queuedBytes_ <= bandBytes; });
    if (failed_)
        return false;
    for (Piece& piece : pieces)
        pieces_.push_back(std::move(piece));
    queuedBytes_ += bandBytes;
    rowsAdded_ += rows;
    changed_.notify_all();
    return true;
}

bool PngStream::Finish()
{
    std::unique_lock lock(mutex_);
    if (rowsAdded_ != height_) {
        failed_ = true;
        changed_.notify_all();
        return false;
    }
    changed_.wait(lock, [&] { return failed_ || written_; });
    return written_;
}

void PngStream::Fail()
{
    std::lock_guard lock(mutex_);
    failed_ = true;
    changed_.notify_all();
}

void PngStream::Compress()
{
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stopping_ || failed_ || claimed_ < pieces_.size(); });
        if (stopping_ || failed_)
            return;
        Piece& piece = pieces_[claimed_++]; // stays where it is until it is done and written
        lock.unlock();

        const uint8_t* raw = piece.band->raw.data();
        const size_t rawBytes = piece.end - piece.begin;
        const uLong adler = adler32(adler32(0, nullptr, 0), raw + piece.begin, uInt(rawBytes));
        std::optional<std::vector<uint8_t>> deflated;
        z_stream stream{};
        if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK) {
            const size_t primed = std::min(piece.begin, kDictionaryBytes);
            if (primed > 0)
                deflateSetDictionary(&stream, raw + piece.begin - primed, uInt(primed));
            deflated.emplace(deflateBound(&stream, uLong(rawBytes)) + kFlushRoom);
            stream.next_in = const_cast<uint8_t*>(raw + piece.begin);
            stream.avail_in = uInt(rawBytes);
            stream.next_out = deflated->data();
            stream.avail_out = uInt(deflated->size());
            const bool finish = piece.last && end_ == StreamEnd::Whole;
            bool ended = deflate(&stream, finish ? Z_FINISH : Z_SYNC_FLUSH) == (finish ? Z_STREAM_END : Z_OK);
            if (piece.last && end_ == StreamEnd::Joinable)
                ended = ended && deflate(&stream, Z_FINISH) == Z_STREAM_END;
            deflated->resize(stream.total_out);
            deflateEnd(&stream);
            if (!ended || stream.avail_in != 0)
                deflated.reset();
        }

        lock.lock();
        piece.deflated = std::move(deflated);
        piece.adler = adler;
        piece.done = true;
        changed_.notify_all();
    }
}

void PngStream::Write()
{
    const bool written = WriteEverything();
    std::lock_guard lock(mutex_);
    if (written)
        written_ = true;
    else
        failed_ = true;
    changed_.notify_all();
}

bool PngStream::WriteEverything()
{
    if (!WritePngStart(sink_, width_, height_, texts_))
        return false;
    uLong adler = adler32(0, nullptr, 0);
    for (bool first = true;; first = false) {
        Piece piece;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || failed_ || (!pieces_.empty() && pieces_.front().done); });
            if (stopping_ || failed_)
                return false;
            piece = std::move(pieces_.front());
            pieces_.pop_front();
            --claimed_;
            queuedBytes_ -= piece.end - piece.begin;
            changed_.notify_all();
        }
        if (!piece.deflated) {
            outOfMemory_ = true;
            return false;
        }
        adler = adler32_combine(adler, piece.adler, z_off_t(piece.end - piece.begin));
        std::array<uint8_t, 4> adlerBytes{};
        PutBigEndian(adlerBytes.data(), uint32_t(adler));
        const std::span<const uint8_t> adlerEnd = piece.last ? std::span(adlerBytes) : std::span<const uint8_t>();
        const std::span<const uint8_t> zlibHeader = first ? std::span(kZlibHeader) : std::span<const uint8_t>();
        if (!WritePngChunk(sink_, "IDAT", {zlibHeader, *piece.deflated, adlerEnd}))
            return false;
        rowsWritten_.fetch_add(piece.rows, std::memory_order_relaxed);
        if (piece.last)
            return WritePngChunk(sink_, "IEND", {});
    }
}

bool WritePng(const uint32_t* pixels, uint32_t width, uint32_t height, const ByteSink& sink, unsigned compressors,
              const std::vector<PngText>& texts)
{
    PngStream stream(sink, width, height, texts, StreamEnd::Whole, compressors);
    return stream.AddRows(pixels, height) && stream.Finish();
}
