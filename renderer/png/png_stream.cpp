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

#include "fractal/fields/views.h"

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
// Room for a sync flush's empty stored block and an empty final block beyond deflateBound.
constexpr size_t kFlushRoom = 32;

} // namespace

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
    std::vector<uint8_t> deflated;
    std::optional<PngFault> fault; // zlib's, when it could not deflate the piece
    uLong adler = 0;
};

PngStream::PngStream(ByteSink sink, uint32_t width, uint32_t height, std::vector<PngText> texts, StreamEnd end,
                     unsigned compressors, std::optional<PaletteColors> palette)
    : sink_(std::move(sink)), width_(width), height_(height), rowBytes_(size_t(width) * 3 + 1), texts_(std::move(texts)),
      end_(end), palette_(std::move(palette))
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
    const auto putRgb = [&out](uint32_t color) {
        *out++ = uint8_t(color >> 16);
        *out++ = uint8_t(color >> 8);
        *out++ = uint8_t(color);
    };
    for (uint32_t y = 0; y < rows; ++y) {
        *out++ = kNoFilter;
        const uint32_t* row = pixels + size_t(y) * width_;
        if (palette_)
            for (uint32_t x = 0; x < width_; ++x)
                putRgb((*palette_)(row[x] & kColorCount));
        else
            for (uint32_t x = 0; x < width_; ++x)
                putRgb(row[x]);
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
    changed_.wait(lock, [&] { return fault_ || queuedBytes_ <= bandBytes; });
    if (fault_)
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
        // Only after an AddRows that failed, whose fault stays the one to tell.
        if (!fault_)
            fault_ = PngFault::Refused();
        changed_.notify_all();
        return false;
    }
    changed_.wait(lock, [&] { return fault_ || written_; });
    return written_;
}

PngFault PngStream::Fault()
{
    std::lock_guard lock(mutex_);
    return fault_.value_or(PngFault::Refused());
}

void PngStream::Compress()
{
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stopping_ || fault_ || claimed_ < pieces_.size(); });
        if (stopping_ || fault_)
            return;
        Piece& piece = pieces_[claimed_++]; // stays where it is until it is done and written
        lock.unlock();

        const uint8_t* raw = piece.band->raw.data();
        const size_t rawBytes = piece.end - piece.begin;
        const uLong adler = adler32(adler32(0, nullptr, 0), raw + piece.begin, uInt(rawBytes));
        std::vector<uint8_t> deflated;
        std::optional<PngFault> fault;
        z_stream stream{};
        int status = deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        if (status == Z_OK) {
            const size_t primed = std::min(piece.begin, kDictionaryBytes);
            if (primed > 0)
                status = deflateSetDictionary(&stream, raw + piece.begin - primed, uInt(primed));
            deflated.resize(deflateBound(&stream, uLong(rawBytes)) + kFlushRoom);
            stream.next_in = const_cast<uint8_t*>(raw + piece.begin);
            stream.avail_in = uInt(rawBytes);
            stream.next_out = deflated.data();
            stream.avail_out = uInt(deflated.size());
            const bool finish = piece.last && end_ == StreamEnd::Whole;
            if (status == Z_OK)
                status = deflate(&stream, finish ? Z_FINISH : Z_SYNC_FLUSH);
            if (status == (finish ? Z_STREAM_END : Z_OK) && piece.last && end_ == StreamEnd::Joinable)
                status = deflate(&stream, Z_FINISH);
            const bool ended = status == (piece.last ? Z_STREAM_END : Z_OK);
            if (!ended || stream.avail_in != 0) // a status of success here means the room ran out
                fault = ZlibFault(status == Z_OK || status == Z_STREAM_END ? Z_BUF_ERROR : status, stream.msg);
            deflated.resize(stream.total_out);
            deflateEnd(&stream);
        } else {
            fault = ZlibFault(status, stream.msg);
        }

        lock.lock();
        piece.deflated = std::move(deflated);
        piece.fault = std::move(fault);
        piece.adler = adler;
        piece.done = true;
        changed_.notify_all();
    }
}

void PngStream::Write()
{
    std::optional<PngFault> fault = WriteEverything();
    std::lock_guard lock(mutex_);
    if (!fault)
        written_ = true;
    else if (!fault_)
        fault_ = std::move(fault);
    changed_.notify_all();
}

std::optional<PngFault> PngStream::WriteEverything()
{
    if (!WritePngStart(sink_, width_, height_, texts_))
        return PngFault::Refused();
    uLong adler = adler32(0, nullptr, 0);
    for (bool first = true;; first = false) {
        Piece piece;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || fault_ || (!pieces_.empty() && pieces_.front().done); });
            if (stopping_)
                return PngFault::Refused(); // the stream is being destroyed unfinished; nobody asks why
            if (fault_)
                return fault_;
            piece = std::move(pieces_.front());
            pieces_.pop_front();
            --claimed_;
            queuedBytes_ -= piece.end - piece.begin;
            changed_.notify_all();
        }
        if (piece.fault)
            return piece.fault;
        adler = adler32_combine(adler, piece.adler, z_off_t(piece.end - piece.begin));
        std::array<uint8_t, 4> adlerBytes{};
        PutBigEndian(adlerBytes.data(), uint32_t(adler));
        const std::span<const uint8_t> adlerEnd = piece.last ? std::span(adlerBytes) : std::span<const uint8_t>();
        const std::span<const uint8_t> zlibHeader = first ? std::span(kZlibHeader) : std::span<const uint8_t>();
        if (!WritePngChunk(sink_, "IDAT", {zlibHeader, piece.deflated, adlerEnd}))
            return PngFault::Refused();
        rowsWritten_.fetch_add(piece.rows, std::memory_order_relaxed);
        if (piece.last)
            return WritePngChunk(sink_, "IEND", {}) ? std::nullopt : std::optional(PngFault::Refused());
    }
}

std::optional<PngFault> WritePng(const uint32_t* pixels, uint32_t width, uint32_t height, const ByteSink& sink,
                                 unsigned compressors, const std::vector<PngText>& texts,
                                 std::optional<PaletteColors> palette)
{
    PngStream stream(sink, width, height, texts, StreamEnd::Whole, compressors, std::move(palette));
    if (stream.AddRows(pixels, height) && stream.Finish())
        return std::nullopt;
    return stream.Fault();
}
