// Tests of the explorer's drawing queue: the newest request is drawn first, the same picture asked
// for at once is drawn once, drawn pictures come from the cache, and stopping wakes every waiter.
#include "renderer/serve/drawing_queue.h"

#include "renderer/serve/tile_grid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

Picture Tile(uint64_t x)
{
    return {View::Mandelbrot, TileFields({4, x, 0}, 21042), {kTileSide, kTileSide}};
}

// A stand-in for the drawing that records the order of the pictures drawn and holds each drawing
// until the test lets it go.
struct HeldDrawing {
    std::mutex mutex;
    std::vector<std::string> drawn; // the pictures' X0 texts, in the order they were drawn
    std::counting_semaphore<64> allowed{0};
    std::atomic<int> started = 0;

    DrawingQueue::DrawPicture Draw()
    {
        return [this](const Picture& picture, const std::string&, DrawingWorkers&) {
            ++started;
            allowed.acquire();
            std::lock_guard lock(mutex);
            drawn.push_back(std::get<MandelbrotFields>(picture.fields).X0);
            return PicturePng{drawn.back(), std::nullopt};
        };
    }
};

// Waits, within a bound that only a hang exceeds, until the condition holds.
template <typename Condition>
bool Eventually(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(DrawingQueue, DrawsTheNewestRequestFirst)
{
    HeldDrawing held;
    DrawingQueue queue(1, BestKernel(), 1 << 20, "test", held.Draw());
    std::vector<std::future<std::shared_ptr<const PicturePng>>> answers;
    answers.push_back(std::async(std::launch::async, [&] { return queue.Draw(Tile(0)); }));
    ASSERT_TRUE(Eventually([&] { return held.started == 1; }));
    // Tile 0 is being drawn; 1, 2 and 3 wait, asked for in that order, and 1 is asked for again last.
    uint64_t requests = 1;
    for (const uint64_t x : {1, 2, 3, 1}) {
        answers.push_back(std::async(std::launch::async, [&queue, x] { return queue.Draw(Tile(x)); }));
        ASSERT_TRUE(Eventually([&] { return queue.Requests() == requests + 1; }));
        ++requests;
    }
    EXPECT_EQ(queue.Pending(), 3u);
    held.allowed.release(8); // more than needed, so that a queue that draws too often does not hang
    for (auto& answer : answers)
        ASSERT_NE(answer.get(), nullptr);
    const std::vector<std::string> expected{"-2.5", "-2.25", "-1.75", "-2"}; // tiles 0, 1, 3, 2
    EXPECT_EQ(held.drawn, expected);
    EXPECT_EQ(queue.DrawingsMade(), 4u);
}

TEST(DrawingQueue, DrawsThePictureThatManyAskForAtOnceOnce)
{
    HeldDrawing held;
    DrawingQueue queue(2, BestKernel(), 1 << 20, "test", held.Draw());
    std::vector<std::future<std::shared_ptr<const PicturePng>>> answers;
    for (int i = 0; i < 8; ++i)
        answers.push_back(std::async(std::launch::async, [&] { return queue.Draw(Tile(5)); }));
    ASSERT_TRUE(Eventually([&] { return queue.Requests() == 8; }));
    held.allowed.release(8);
    for (auto& answer : answers)
        EXPECT_EQ(answer.get()->png, "-1.25");
    EXPECT_EQ(queue.DrawingsMade(), 1u);
    // Drawn once more only when the cache has let it go.
    EXPECT_EQ(queue.Draw(Tile(5))->png, "-1.25");
    EXPECT_EQ(queue.DrawingsMade(), 1u);
}

TEST(DrawingQueue, StoppingWakesTheWaitersEmptyHanded)
{
    HeldDrawing held;
    auto queue = std::make_unique<DrawingQueue>(1, BestKernel(), 1 << 20, "test", held.Draw());
    auto drawing = std::async(std::launch::async, [&] { return queue->Draw(Tile(0)); });
    auto waiting = std::async(std::launch::async, [&] { return queue->Draw(Tile(1)); });
    ASSERT_TRUE(Eventually([&] { return queue->Pending() == 1; }));
    queue->Stop();
    EXPECT_EQ(waiting.get(), nullptr);
    EXPECT_EQ(drawing.get(), nullptr);
    EXPECT_EQ(queue->Draw(Tile(2)), nullptr);
    held.allowed.release(1); // lets the drawing in progress end, so that the queue can be destroyed
    queue.reset();
}

TEST(DrawingQueue, DrawsTheRendersPictures)
{
    DrawingQueue queue(2, BestKernel(), 1 << 20, "kvirlamo-render test");
    DrawingWorkers workers(1, BestKernel());
    EXPECT_EQ(queue.Draw(Tile(7))->png, DrawPicturePng(Tile(7), "kvirlamo-render test", workers).png);
}

} // namespace
