// Writing a picture as an 8-bit RGB PNG, compressed on every processor.
//
// The rows are cut into pieces of about a megabyte. Worker threads claim pieces in order and deflate
// each on its own, primed with the 32 KB of rows before it as the dictionary, and end it with a sync
// flush (the last one with the stream's end), so that the pieces joined make one deflate stream; the
// Adler-32 of the whole is combined from the pieces'. The calling thread writes each piece as an IDAT
// chunk as soon as it and all before it are done; workers stay at most a few pieces ahead of it.
#include "png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr size_t kPieceBytes = size_t(1) << 20;
constexpr size_t kDictionaryBytes = 32768;
constexpr int kDeflateLevel = 1;
constexpr uint8_t kNoFilter = 0;
// 8-bit samples, colour type 2 (RGB), deflate, adaptive filtering (here: every row type 0), no interlace.
constexpr std::array<uint8_t, 5> kRgb8Format = {8, 2, 0, 0, 0};
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The zlib header of a stream made with a 32 KB window at the fastest level.
constexpr std::array<uint8_t, 2> kZlibHeader = {0x78, 0x01};

void AppendBigEndian(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(value >> shift));
}

// Writes a chunk whose data is the parts one after another, each straight from where it lies.
bool WriteChunk(const ByteSink& sink, std::string_view type, std::initializer_list<std::span<const uint8_t>> parts)
{
    size_t length = 0;
    for (const std::span<const uint8_t> part : parts)
        length += part.size();
    std::vector<uint8_t> lengthAndType;
    AppendBigEndian(lengthAndType, uint32_t(length));
    lengthAndType.insert(lengthAndType.end(), type.begin(), type.end());
    uLong crc = crc32(0, lengthAndType.data() + 4, uInt(type.size()));
    for (const std::span<const uint8_t> part : parts)
        if (!part.empty()) // crc32 of a null buffer is the starting value, not the running one
            crc = crc32(crc, part.data(), uInt(part.size()));
    std::vector<uint8_t> crcBytes;
    AppendBigEndian(crcBytes, uint32_t(crc));

    if (!sink(lengthAndType.data(), lengthAndType.size()))
        return false;
    for (const std::span<const uint8_t> part : parts)
        if (!part.empty() && !sink(part.data(), part.size()))
            return false;
    return sink(crcBytes.data(), crcBytes.size());
}

struct Piece {
    std::vector<uint8_t> deflated;
    uLong adler = 0;
    size_t rawBytes = 0;
};

class PieceCompressor {
public:
    PieceCompressor(const uint32_t* pixels, uint32_t width, uint32_t height)
        : pixels_(pixels), width_(width), height_(height), rowBytes_(size_t(width) * 3 + 1),
          rowsPerPiece_(uint32_t(std::max<size_t>(1, kPieceBytes / rowBytes_))),
          dictionaryRows_(uint32_t((kDictionaryBytes + rowBytes_ - 1) / rowBytes_))
    {
    }

    size_t PieceCount() const { return (size_t(height_) + rowsPerPiece_ - 1) / rowsPerPiece_; }

    // The piece's deflate blocks, or none when the compressor got no memory.
    std::optional<Piece> Compress(size_t index) const
    {
        const uint32_t first = uint32_t(index * rowsPerPiece_);
        const uint32_t end = std::min(height_, first + rowsPerPiece_);
        const uint32_t dictionaryFirst = first - std::min(first, dictionaryRows_);
        std::vector<uint8_t> raw = RawRows(dictionaryFirst, end);
        const size_t dictionaryBytes = size_t(first - dictionaryFirst) * rowBytes_;

        Piece piece;
        piece.rawBytes = raw.size() - dictionaryBytes;
        piece.adler = adler32(adler32(0, nullptr, 0), raw.data() + dictionaryBytes, uInt(piece.rawBytes));

        z_stream stream{};
        if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return std::nullopt;
        const size_t primed = std::min(dictionaryBytes, kDictionaryBytes);
        if (primed > 0)
            deflateSetDictionary(&stream, raw.data() + dictionaryBytes - primed, uInt(primed));
        // Room for the worst case and the sync flush's empty stored block.
        piece.deflated.resize(deflateBound(&stream, uLong(piece.rawBytes)) + 16);
        stream.next_in = raw.data() + dictionaryBytes;
        stream.avail_in = uInt(piece.rawBytes);
        stream.next_out = piece.deflated.data();
        stream.avail_out = uInt(piece.deflated.size());
        const bool last = end == height_;
        const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        piece.deflated.resize(stream.total_out);
        deflateEnd(&stream);
        if (result != (last ? Z_STREAM_END : Z_OK) || stream.avail_in != 0)
            return std::nullopt;
        return piece;
    }

private:
    // Rows [first, end) as the PNG's filtered data: a filter byte, then red, green, blue per pixel.
    std::vector<uint8_t> RawRows(uint32_t first, uint32_t end) const
    {
        std::vector<uint8_t> raw(size_t(end - first) * rowBytes_);
        uint8_t* out = raw.data();
        for (uint32_t y = first; y < end; ++y) {
            *out++ = kNoFilter;
            const uint32_t* row = pixels_ + size_t(y) * width_;
            for (uint32_t x = 0; x < width_; ++x) {
                *out++ = uint8_t(row[x] >> 16);
                *out++ = uint8_t(row[x] >> 8);
                *out++ = uint8_t(row[x]);
            }
        }
        return raw;
    }

    const uint32_t* pixels_;
    uint32_t width_;
    uint32_t height_;
    size_t rowBytes_;
    uint32_t rowsPerPiece_;
    uint32_t dictionaryRows_;
};

// Hands out pieces to the workers in order and the finished ones to the writing thread.
class PieceQueue {
public:
    PieceQueue(size_t count, size_t ahead) : pieces_(count), ahead_(ahead) {}

    // The next piece to compress, or none when all are claimed or the writing has stopped.
    std::optional<size_t> Claim()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || next_ == pieces_.size() || next_ < taken_ + ahead_; });
        if (stopped_ || next_ == pieces_.size())
            return std::nullopt;
        return next_++;
    }

    void Finish(size_t index, std::optional<Piece> piece)
    {
        std::lock_guard lock(mutex_);
        if (piece)
            pieces_[index] = std::move(*piece);
        else
            failed_ = true;
        changed_.notify_all();
    }

    // Waits for the piece after the last one taken; none when a piece could not be compressed.
    std::optional<Piece> TakeNext()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || pieces_[taken_].has_value(); });
        if (failed_)
            return std::nullopt;
        Piece piece = std::move(*pieces_[taken_]);
        pieces_[taken_].reset();
        ++taken_;
        changed_.notify_all();
        return piece;
    }

    void Stop()
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<Piece>> pieces_;
    size_t ahead_;
    size_t next_ = 0;
    size_t taken_ = 0;
    bool failed_ = false;
    bool stopped_ = false;
};

bool WriteImageData(const PieceCompressor& compressor, const ByteSink& sink)
{
    const size_t count = compressor.PieceCount();
    const size_t workers = std::max(1u, std::thread::hardware_concurrency());
    PieceQueue queue(count, 2 * workers);
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < std::min(workers, count); ++i)
        threads.emplace_back([&] {
            while (const auto index = queue.Claim())
                queue.Finish(*index, compressor.Compress(*index));
        });

    uLong adler = adler32(0, nullptr, 0);
    for (size_t index = 0; index < count; ++index) {
        std::optional<Piece> piece = queue.TakeNext();
        if (!piece) {
            queue.Stop();
            errno = ENOMEM;
            return false;
        }
        adler = adler32_combine(adler, piece->adler, z_off_t(piece->rawBytes));
        std::vector<uint8_t> adlerBytes;
        if (index + 1 == count)
            AppendBigEndian(adlerBytes, uint32_t(adler));
        const std::span<const uint8_t> zlibHeader = index == 0 ? std::span(kZlibHeader) : std::span<const uint8_t>();
        if (!WriteChunk(sink, "IDAT", {zlibHeader, piece->deflated, adlerBytes})) {
            queue.Stop();
            return false;
        }
    }
    return true;
}

} // namespace

bool WritePng(const uint32_t* pixels, uint32_t width, uint32_t height, const ByteSink& sink)
{
    std::vector<uint8_t> header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    header.insert(header.end(), kRgb8Format.begin(), kRgb8Format.end());
    return sink(kPngSignature.data(), kPngSignature.size()) && WriteChunk(sink, "IHDR", {header}) &&
           WriteImageData(PieceCompressor(pixels, width, height), sink) && WriteChunk(sink, "IEND", {});
}
