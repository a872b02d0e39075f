// Writing a picture as an 8-bit RGB PNG, a band of rows at a time, compressed while the next band is
// drawn.
#pragma once

#include "renderer/png/png_container.h"

#include "fractal/palettes/palette.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class PngStream {
public:
    // Starts the writing threads; the sink is called on one of them only, until Finish returns. The
    // pixels' colour values become the file's RGB as they are, or through the palette when one is given:
    // the one place where a palette colours a picture.
    PngStream(ByteSink sink, uint32_t width, uint32_t height, std::vector<PngText> texts, StreamEnd end,
              unsigned compressors, std::optional<PaletteColors> palette = std::nullopt);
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
    // Waits until every row and the file's end are written. False when the writing failed, or fewer
    // rows than the height were added.
    bool Finish();
    // Why the writing failed, once AddRows or Finish has said so: the sink, or zlib.
    PngFault Fault();
    // The rows whose compressed data has gone to the sink.
    uint32_t RowsWritten() const { return rowsWritten_.load(std::memory_order_relaxed); }

private:
    struct Band;
    struct Piece;

    void Compress();
    void Write();
    std::optional<PngFault> WriteEverything();
    void Stop(PngFault fault);

    const ByteSink sink_;
    const uint32_t width_;
    const uint32_t height_;
    const size_t rowBytes_;
    const std::vector<PngText> texts_;
    const StreamEnd end_;
    const std::optional<PaletteColors> palette_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> pieces_; // not yet written, in order; the first ones may be compressed
    size_t claimed_ = 0;       // of pieces_, those taken by a compressor
    size_t queuedBytes_ = 0;   // raw bytes of pieces_
    uint32_t rowsAdded_ = 0;
    std::vector<uint8_t> tail_; // the last raw bytes added, up to the dictionary's size
    std::optional<PngFault> fault_; // the first one; the writing has failed
    bool stopping_ = false;
    std::atomic<uint32_t> rowsWritten_{0};
    bool written_ = false;
    std::vector<std::jthread> threads_;
};

// Writes a whole picture of opaque ARGB pixels, row after row, through the palette if one is given;
// none on success.
std::optional<PngFault> WritePng(const uint32_t* pixels, uint32_t width, uint32_t height, const ByteSink& sink, unsigned compressors,
              const std::vector<PngText>& texts = {}, std::optional<PaletteColors> palette = std::nullopt);
