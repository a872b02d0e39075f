// Writing a picture as an 8-bit RGB PNG, a band of rows at a time, compressed while the next band is
// drawn; and the chunk writing that the join shares.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Takes the file's bytes in order; returns false when they could not be written.
using ByteSink = std::function<bool(const uint8_t* bytes, size_t size)>;

// A text chunk: tEXt for a Latin-1 text, iTXt for UTF-8.
struct PngText {
    std::string keyword;
    std::string text;
    bool utf8 = false;
};

inline constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Writes a chunk whose data is the parts one after another, each straight from where it lies.
bool WritePngChunk(const ByteSink& sink, std::string_view type, std::initializer_list<std::span<const uint8_t>> parts);
// Writes the signature, the header of an 8-bit RGB picture and the text chunks.
bool WritePngStart(const ByteSink& sink, uint32_t width, uint32_t height, const std::vector<PngText>& texts);
// The chunk data of a text chunk.
std::vector<uint8_t> PngTextData(const PngText& text);

// How the picture's deflate stream ends. A joinable one ends with a sync flush and then an empty
// final block (the bytes 00 00 FF FF 03 00), so that its blocks, less the last two bytes, can be
// followed by another stream's blocks.
enum class StreamEnd { Whole, Joinable };

class PngStream {
public:
    // Starts the writing threads; the sink is called on one of them only, until Finish returns.
    PngStream(ByteSink sink, uint32_t width, uint32_t height, std::vector<PngText> texts, StreamEnd end,
              unsigned compressors);
    // Stops the threads; what was not finished stays unwritten.
    ~PngStream();
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

    // The rows compressed as one piece: a band of a multiple of this number compresses exactly as
    // the whole picture would.
    static uint32_t RowsPerPiece(uint32_t width);

    // Takes the next `rows` rows of opaque ARGB pixels, row after row (copying them), and waits while
    // more than one band before them waits to be written. False once the writing has failed.
    bool AddRows(const uint32_t* pixels, uint32_t rows);
    // Waits until every row and the file's end are written. False when a write failed, or (with
    // OutOfMemory) the compressor got no memory, or fewer rows than the height were added.
    bool Finish();
    bool OutOfMemory() const { return outOfMemory_; }
    // The rows whose compressed data has gone to the sink.
    uint32_t RowsWritten() const { return rowsWritten_.load(std::memory_order_relaxed); }

private:
    struct Band;
    struct Piece;

    void Compress();
    void Write();
    bool WriteEverything();
    void Fail();

    const ByteSink sink_;
    const uint32_t width_;
    const uint32_t height_;
    const size_t rowBytes_;
    const std::vector<PngText> texts_;
    const StreamEnd end_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> pieces_; // not yet written, in order; the first ones may be compressed
    size_t claimed_ = 0;       // of pieces_, those taken by a compressor
    size_t queuedBytes_ = 0;   // raw bytes of pieces_
    uint32_t rowsAdded_ = 0;
    std::vector<uint8_t> tail_; // the last raw bytes added, up to the dictionary's size
    bool failed_ = false;
    bool stopping_ = false;
    std::atomic<bool> outOfMemory_{false};
    std::atomic<uint32_t> rowsWritten_{0};
    bool written_ = false;
    std::vector<std::jthread> threads_;
};

// Writes a whole picture of opaque ARGB pixels, row after row.
bool WritePng(const uint32_t* pixels, uint32_t width, uint32_t height, const ByteSink& sink, unsigned compressors,
              const std::vector<PngText>& texts = {});
