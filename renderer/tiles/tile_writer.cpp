// Writing a pyramid's tiles while the next ones are drawn.
#include "tile_writer.h"

#include "renderer/output/messages.h"
#include "renderer/output/output_file.h"
#include "renderer/png/png_stream.h"

#include <cassert>

// Each thread runs Write on this object until the destructor stops it. The threads start in the
// constructor's body, once every member they share is built.
TileWriter::TileWriter(unsigned threads, size_t pixelsWaiting) : pixelsWaiting_(pixelsWaiting)
{
    assert(threads > 0);
    for (unsigned thread = 0; thread < threads; ++thread)
        threads_.emplace_back([this] { Write(); });
}

TileWriter::~TileWriter()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so that a writer about to sleep cannot miss the wake-up that
        // follows.
        stopping_ = true;
    }
    changed_.notify_all();
    // Destroying a jthread joins it, so no writer outlives the members it uses. A writer busy with
    // a tile finishes that one first, as it looks at stopping_ only before taking the next.
    threads_.clear();
}

bool TileWriter::Add(TileImage tile)
{
    std::unique_lock lock(mutex_);
    // One tile larger than the limit alone still goes in, once nothing else waits.
    changed_.wait(lock, [&] { return failure_ || waiting_.empty() || waitingPixels_ + tile.pixels.size() <= pixelsWaiting_; });
    if (failure_)
        return false;
    // Counted before the move below empties the tile's pixels.
    waitingPixels_ += tile.pixels.size();
    waiting_.push_back(std::move(tile));
    // Writers, Add and Finish all sleep on this one condition, so waking a single thread could
    // wake the wrong one.
    changed_.notify_all();
    return true;
}

std::optional<std::string> TileWriter::Finish()
{
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: a writer may still hold the last tile, which busy_ counts. A
    // failure ends the wait at once, even while other writers are busy.
    changed_.wait(lock, [&] { return failure_ || (waiting_.empty() && busy_ == 0); });
    return failure_;
}

uint64_t TileWriter::TilesWritten() const
{
    std::lock_guard lock(mutex_);
    return written_;
}

void TileWriter::Write()
{
    for (;;) {
        TileImage tile;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
                return;
            tile = std::move(waiting_.front());
            waiting_.pop_front();
            waitingPixels_ -= tile.pixels.size();
            // Raised under the same lock as the removal from the queue, so that Finish never sees
            // a tile in neither place.
            ++busy_;
        }
        // The queue has shrunk, so a waiting Add may go on.
        changed_.notify_all();
        std::string png;
        const auto compressed = WritePng(
            tile.pixels.data(), tile.width, tile.height,
            [&](const uint8_t* bytes, size_t size) {
                png.append(reinterpret_cast<const char*>(bytes), size);
                return true;
            },
            1, tile.texts);
        std::optional<std::string> failure;
        // A value here is the fault that stopped the compression; none means that the PNG is
        // whole.
        if (compressed) {
            failure = WriteFaultMessage(*compressed, Quoted(tile.path), "");
        } else {
            std::lock_guard files(fileMutex_);
            OutputFile output;
            if (!output.Open(tile.path) ||
                !output.Write(reinterpret_cast<const uint8_t*>(png.data()), png.size()) || !output.Commit())
                failure = "cannot write " + Quoted(tile.path) + ": " + output.Error();
        }
        {
            std::lock_guard lock(mutex_);
            --busy_;
            if (failure && !failure_)
                failure_ = failure;
            if (!failure)
                ++written_;
            // Tests the shared failure, not this tile's own. Emptying the queue and its pixel
            // count together keeps the two in step.
            if (failure_) {
                waiting_.clear();
                waitingPixels_ = 0;
            }
        }
        // Wakes Finish when the last tile is done, and a waiting Add after a failure.
        changed_.notify_all();
    }
}
