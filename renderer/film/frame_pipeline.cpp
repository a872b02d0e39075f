// Draws a film's frames one after another on the film's workers, each handed complete to a writer
// thread that compresses and writes it while the next frame is drawn.
//
// Threads. The calling thread draws each frame into a free bitmap (the pool's workers compute its
// blocks) and queues it; the writer thread writes the queued bitmaps in order and frees them. A
// bitmap belongs to the drawing thread while it is free or being drawn, and to the writer from the
// moment it is queued until the writer frees it; both hand-overs happen with the mutex held. A few
// bitmaps let the drawing run ahead while a frame is slow to compress, so that the workers do not
// wait for it. The next frame's engine is made as a frame starts, on the drawing thread, and its
// first blocks take the workers that the frame leaves idle, above all while its last columns end.
// A frame past the doubles is drawn by a deep picture of its own, on threads that it starts and joins.
#include "frame_pipeline.h"

#include "renderer/output/progress_bar.h"

#include "renderer/deep/deep_drawing.h"

#include "fractal/deep/deep_picture.h"

#include "fractal/engine/drawing_engine.h"
#include "fractal/engine/drawing_setup.h"
#include "fractal/frame/drawing_host.h"
#include "fractal/frame/progressive_frame.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kOpaqueBlack = 0xFF000000;
// The memory that the frames drawn ahead of the writer may take, and the most frames kept.
constexpr size_t kBitmapBytes = size_t(64) << 20;
constexpr size_t kMostBitmaps = 4;

// A frame's bitmap, which counts the columns drawn and times the drawing.
class FrameBitmap : public MemoryTarget {
public:
    explicit FrameBitmap(PictureSize size) : MemoryTarget(size.width, size.height, kOpaqueBlack) {}

    void Start()
    {
        drawnColumns = 0;
        started = false;
    }
    bool Map() override
    {
        if (!started)
            firstMap = Clock::now();
        started = true;
        return MemoryTarget::Map();
    }
    void SetColumns(uint32_t x, uint32_t count, const uint32_t* colors) override
    {
        MemoryTarget::SetColumns(x, count, colors);
        drawnColumns = x + count;
    }
    void Unmap() override
    {
        MemoryTarget::Unmap();
        lastUnmap = Clock::now();
    }

    uint32_t drawnColumns = 0;
    bool started = false;
    Clock::time_point firstMap{};
    Clock::time_point lastUnmap{};
};

// The film's stand-in for the window: the bitmap of the frame being drawn, and its progress.
class FrameHost : public DrawingHost {
public:
    explicit FrameHost(const ShowFilmProgress& progress) : progress_(progress) {}

    void DrawInto(FrameBitmap& bitmap, DrawingEngine& engine, double framesBefore)
    {
        bitmap_ = &bitmap;
        framesBefore_ = framesBefore;
        bitmap.Start();
        if (bitmap.Map())
            DrawBlocks(engine, bitmap, *this, kNeverStopped);
    }
    // Draws a frame past the doubles band by band, showing its progress after each.
    void DrawDeepInto(FrameBitmap& bitmap, const DeepWindow& window, unsigned threads, double framesBefore)
    {
        bitmap_ = &bitmap;
        framesBefore_ = framesBefore;
        bitmap.Start();
        if (!bitmap.Map())
            return;
        DeepPicture picture(window);
        const uint32_t width = bitmap.Width();
        std::vector<uint32_t> band(size_t(width) * kDeepBandRows);
        for (uint32_t first = 0; first < bitmap.Height(); first += kDeepBandRows) {
            const uint32_t rows = std::min(kDeepBandRows, bitmap.Height() - first);
            picture.DrawRows(first, rows, band.data(), threads);
            for (uint32_t row = 0; row < rows; ++row)
                for (uint32_t column = 0; column < width; ++column)
                    bitmap.SetPixel(column, first + row, kOpaqueBlack | band[size_t(row) * width + column]);
            if (progress_)
                progress_(framesBefore_ + double(first + rows) / double(bitmap.Height()));
        }
        bitmap.Unmap();
    }
    PixelTarget& ViewBitmap(View) override { return *bitmap_; }
    void SetDrawingSize(uint32_t, uint32_t, uint32_t) override {}
    Clock::duration TimeBetweenPumps() const override { return kTimeBetweenProgress; }
    void PumpEvents() override
    {
        if (progress_)
            progress_(framesBefore_ + double(bitmap_->drawnColumns) / double(bitmap_->Width()));
    }

private:
    // A film is drawn to its end.
    static constexpr bool kNeverStopped = false;
    static constexpr uint32_t kDeepBandRows = 16;
    const ShowFilmProgress& progress_;
    FrameBitmap* bitmap_ = nullptr;
    double framesBefore_ = 0;
};

// The engine of a frame's drawing, set up from its fields as a drawing of the view alone sets it up.
std::unique_ptr<DrawingEngine> EngineOf(View view, PictureSize size, const ViewFields& fields, DrawingWorkers& workers)
{
    const DrawParameters params = PictureParameters(fields);
    return std::make_unique<DrawingEngine>(PrepareDrawing(view, params, size.width, size.height), kColumnsPerBlock,
                                           workers, DrawingEngine::Start::Following);
}

// The frames' bitmaps: those free to draw into, and the frames queued for the writer.
class Handover {
public:
    explicit Handover(PictureSize size)
    {
        const size_t frameBytes = size_t(size.width) * size.height * sizeof(uint32_t);
        const size_t count = std::clamp<size_t>(kBitmapBytes / frameBytes, 2, kMostBitmaps);
        for (size_t i = 0; i < count; ++i)
            free_.push_back(&bitmaps_.emplace_back(size));
    }

    // A bitmap to draw into; none once a write has failed.
    FrameBitmap* TakeFree()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || !free_.empty(); });
        if (failed_)
            return nullptr;
        FrameBitmap* bitmap = free_.back();
        free_.pop_back();
        return bitmap;
    }
    // Hands a drawn frame to the writer; false once a write has failed.
    bool Queue(uint32_t frame, FrameBitmap* bitmap)
    {
        std::lock_guard lock(mutex_);
        assert(std::ranges::find(free_, bitmap) == free_.end());
        queued_.emplace_back(frame, bitmap);
        changed_.notify_all();
        return !failed_;
    }
    void EndOfFilm()
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    // The writer's loop, until the film has ended or a write failed.
    void Write(const WriteFrame& write)
    {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return !queued_.empty() || ended_; });
            if (queued_.empty())
                return;
            const auto [frame, bitmap] = queued_.front();
            queued_.pop_front();
            lock.unlock();
            const bool written = write(frame, *bitmap);
            lock.lock();
            assert(std::ranges::find(free_, bitmap) == free_.end());
            free_.push_back(bitmap);
            failed_ = failed_ || !written;
            changed_.notify_all();
            if (failed_)
                return;
        }
    }
    bool Failed()
    {
        std::lock_guard lock(mutex_);
        return failed_;
    }

private:
    std::deque<FrameBitmap> bitmaps_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FrameBitmap*> free_;
    std::deque<std::pair<uint32_t, FrameBitmap*>> queued_;
    bool ended_ = false;
    bool failed_ = false;
};

} // namespace

FilmDrawn DrawFrames(View view, PictureSize size, const std::vector<uint32_t>& frames,
                     const std::function<ViewFields(uint32_t frame)>& fieldsOf, const WriteFrame& write,
                     const ShowFilmProgress& progress, DrawingWorkers& workers)
{
    Handover handover(size);
    FilmDrawn drawn;
    {
        std::jthread writer([&] { handover.Write(write); });
        FrameHost host(progress);
        std::unique_ptr<DrawingEngine> engine;
        // The film checked every frame's deep window before drawing (CheckDeepFrames).
        const auto deepWindowOf = [&](const ViewFields& fields) -> std::optional<DeepWindow> {
            auto window = DeepWindowOf(view, fields, size);
            assert(!std::holds_alternative<std::string>(window));
            if (auto* deep = std::get_if<DeepWindow>(&window))
                return std::move(*deep);
            return std::nullopt;
        };
        for (size_t i = 0; i < frames.size(); ++i) {
            FrameBitmap* bitmap = handover.TakeFree();
            if (bitmap == nullptr)
                break;
            const ViewFields fields = fieldsOf(frames[i]);
            if (const auto deep = deepWindowOf(fields)) {
                engine.reset();
                host.DrawDeepInto(*bitmap, *deep, workers.Count(), double(i));
            } else {
                if (!engine)
                    engine = EngineOf(view, size, fields, workers);
                std::unique_ptr<DrawingEngine> next;
                if (i + 1 < frames.size()) {
                    const ViewFields nextFields = fieldsOf(frames[i + 1]);
                    if (!deepWindowOf(nextFields)) {
                        next = EngineOf(view, size, nextFields, workers);
                        next->ComputeFirstBlocksMeanwhile();
                    }
                }
                host.DrawInto(*bitmap, *engine, double(i));
                engine = std::move(next);
            }
            drawn.drawing += bitmap->lastUnmap - bitmap->firstMap;
            if (!handover.Queue(frames[i], bitmap))
                break;
        }
        handover.EndOfFilm();
    }
    drawn.written = !handover.Failed();
    return drawn;
}
