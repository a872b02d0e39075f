// Writing a pyramid's tiles while the next ones are drawn: each tile compressed into the renderer's PNG
// on a thread of its own, then written into its file, which takes its name only once complete.
//
// Threads. The drawing thread hands over cropped tiles (Add) and waits while too many pixels wait;
// writer threads each take the oldest tile, compress it alone, then write its file with the file lock
// held, so that at most one temporary file exists at a time (the one that an interrupt removes).
// After the first failure every tile is dropped and Add says so.
#pragma once

#include "renderer/png/png_container.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct TileImage {
    std::string path;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels; // opaque ARGB, row after row
    std::vector<PngText> texts;
};

class TileWriter {
public:
    // Starts `threads` writers, which hold at most about `pixelsWaiting` pixels of tiles waiting.
    TileWriter(unsigned threads, size_t pixelsWaiting);
    // Stops the writers; tiles not yet written stay unwritten.
    ~TileWriter();
    TileWriter(const TileWriter&) = delete;
    TileWriter& operator=(const TileWriter&) = delete;

    // Queues the tile, waiting while too many pixels wait. False once a tile could not be written.
    bool Add(TileImage tile);
    // Waits until every tile is written; the first failure's one-line reason, if any.
    std::optional<std::string> Finish();
    uint64_t TilesWritten() const;

private:
    void Write();

    const size_t pixelsWaiting_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TileImage> waiting_;
    size_t waitingPixels_ = 0;
    unsigned busy_ = 0;
    uint64_t written_ = 0;
    bool stopping_ = false;
    std::optional<std::string> failure_;
    std::mutex fileMutex_;
    std::vector<std::jthread> threads_;
};
