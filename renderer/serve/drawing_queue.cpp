// Draws the pictures that the server's requests ask for, the newest request first, each once.
#include "drawing_queue.h"

#include <cassert>

DrawingQueue::DrawingQueue(unsigned drawers, Kernel kernel, size_t cacheBytes, std::string software,
                           DrawPicture draw)
    : software_(std::move(software)), draw_(std::move(draw)), cache_(cacheBytes)
{
    // Each thread makes its DrawingWorkers on its own stack, so no two drawings share them.
    // drawers_ is the last member declared, hence everything DrawJobs touches is constructed
    // before a thread starts.
    for (unsigned i = 0; i < drawers; ++i)
        drawers_.emplace_back([this, kernel] {
            DrawingWorkers workers(1, kernel);
            DrawJobs(workers);
        });
}

DrawingQueue::~DrawingQueue()
{
    // Clearing joins the threads, and one asleep in queued_.wait would never wake to be joined
    // without Stop first.
    Stop();
    drawers_.clear();
}

void DrawingQueue::Stop()
{
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queued_.notify_all();
    drawn_.notify_all();
}

uint64_t DrawingQueue::Requests()
{
    std::lock_guard lock(mutex_);
    return tickets_;
}

uint64_t DrawingQueue::DrawingsMade()
{
    std::lock_guard lock(mutex_);
    return drawingsMade_;
}

size_t DrawingQueue::Pending()
{
    std::lock_guard lock(mutex_);
    return pending_.size();
}

std::shared_ptr<const PicturePng> DrawingQueue::Draw(const Picture& picture)
{
    const std::string key = PictureCommand(picture);
    // A hit returns before mutex_ is taken: it uses no ticket, is not counted by Requests and is
    // still answered after Stop.
    if (auto cached = cache_.Find(key))
        return cached;
    std::unique_lock lock(mutex_);
    if (stopping_)
        return nullptr;
    const uint64_t ticket = ++tickets_;
    std::shared_ptr<Job> job;
    if (const auto found = byKey_.find(key); found != byKey_.end()) {
        job = found->second;
        if (!job->taken) { // asked for again: it moves up to the newest
            // pending_ is keyed by ticket, so the old entry goes before newest changes: a job
            // queued as 3 and asked for again as 7 is then drawn ahead of 4 to 6.
            pending_.erase(job->newest);
            job->newest = ticket;
            pending_.emplace(ticket, job);
        }
    } else {
        // Only a new job is turned away; joining one already queued or being drawn does not
        // lengthen pending_.
        if (pending_.size() >= kMostPending)
            return nullptr;
        job = std::make_shared<Job>();
        job->picture = picture;
        job->key = key;
        job->newest = ticket;
        byKey_.emplace(key, job);
        pending_.emplace(ticket, job);
        queued_.notify_one();
    }
    drawn_.wait(lock, [&] { return job->done || stopping_; });
    return job->done ? job->result : nullptr;
}

void DrawingQueue::DrawJobs(DrawingWorkers& workers)
{
    std::unique_lock lock(mutex_);
    while (true) {
        queued_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        if (stopping_)
            return;
        const auto newest = std::prev(pending_.end());
        const std::shared_ptr<Job> job = newest->second;
        pending_.erase(newest);
        assert(!job->taken && !job->done);
        job->taken = true;
        lock.unlock();
        auto result = std::make_shared<const PicturePng>(draw_(job->picture, software_, workers));
        // The cache is given the picture before the job leaves byKey_, where requests could still
        // join it.
        cache_.Add(job->key, result);
        lock.lock();
        assert(job->taken && byKey_.at(job->key) == job);
        job->result = std::move(result);
        job->done = true;
        byKey_.erase(job->key);
        ++drawingsMade_;
        // Waiters of different jobs share drawn_, so all must wake and look at their own job.
        drawn_.notify_all();
    }
}
