// Draws the pictures that the server's requests ask for, a few at once, the newest request first,
// each picture once however many ask for it at the same time, keeping the drawn ones in a cache.
//
// Threads. The server's request threads call Draw: under the mutex each finds its picture in the
// cache, joins the job of the same picture, or queues a new one, and then waits for that job. The
// drawing threads, each owning its workers, take the pending job of the newest request, draw it
// without the mutex, and put the result in the job and the cache under the mutex, waking the
// waiters. A pending job belongs to the queue; once taken, its result is written by its drawing
// thread alone and read by the waiters only after `done` is set.
#pragma once

#include "renderer/serve/picture_cache.h"
#include "renderer/serve/picture_png.h"
#include "renderer/workers/worker_choice.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class DrawingQueue {
public:
    // How a picture is drawn: DrawPicturePng, or a test's stand-in.
    using DrawPicture = std::function<PicturePng(const Picture&, const std::string& software, DrawingWorkers&)>;

    // `drawers` threads, each drawing with `draw` on a worker of its own with the kernel.
    DrawingQueue(unsigned drawers, Kernel kernel, size_t cacheBytes, std::string software,
                 DrawPicture draw = DrawPicturePng);
    // Stops, and waits for the drawings in progress to end.
    ~DrawingQueue();
    DrawingQueue(const DrawingQueue&) = delete;
    DrawingQueue& operator=(const DrawingQueue&) = delete;

    // The picture drawn, from the cache or drawn now; null when the queue stopped first, or when
    // too many drawings wait already.
    std::shared_ptr<const PicturePng> Draw(const Picture& picture);
    // Wakes every waiter empty-handed and lets the drawing threads end after their drawing.
    void Stop();

    // What the tests look at: the requests taken, the drawings made, the pictures waiting for a
    // drawing thread, and the cache.
    uint64_t Requests();
    uint64_t DrawingsMade();
    size_t Pending();
    PictureCache& Cache() { return cache_; }

    // Most pictures waiting to be drawn; a request beyond them is turned away.
    static constexpr size_t kMostPending = 4096;

private:
    struct Job {
        Picture picture;
        std::string key;
        uint64_t newest = 0; // the ticket of its newest request
        bool taken = false;
        bool done = false;
        std::shared_ptr<const PicturePng> result;
    };

    void DrawJobs(DrawingWorkers& workers);

    const std::string software_;
    const DrawPicture draw_;
    PictureCache cache_;
    std::mutex mutex_;
    std::condition_variable queued_; // a job was queued, or the queue stops
    std::condition_variable drawn_;  // a job was drawn, or the queue stops
    std::map<uint64_t, std::shared_ptr<Job>> pending_;              // by the newest request's ticket
    std::unordered_map<std::string, std::shared_ptr<Job>> byKey_; // pending or being drawn
    uint64_t tickets_ = 0;
    uint64_t drawingsMade_ = 0;
    bool stopping_ = false;
    std::vector<std::jthread> drawers_;
};
