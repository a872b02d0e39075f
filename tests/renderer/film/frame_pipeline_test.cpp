// Tests of a film's frames drawn back to back: each the drawing of its fields, written in order, and
// a failed write that ends the film.
#include "renderer/film/frame_pipeline.h"

#include "tests/fractal/frame/test_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr PictureSize kSize{53, 31};

ViewFields MorphFrame(uint32_t frame)
{
    // The first and third fields move with the frame number: frame 2 gets -0.600000 and 34, where
    // frame 1 gets -0.700000 and 27.
    return JuliaFields{std::to_string(-0.8 + 0.1 * frame), "0.156", std::to_string(20 + 7 * frame), "1"};
}

std::vector<uint32_t> DrawnAlone(uint32_t frame)
{
    TestHost host(kSize.width, kSize.height);
    ReadViewFields(MorphFrame(frame), host.params);
    host.Draw(View::Julia);
    return host.Bitmap(View::Julia).Pixels();
}

TEST(FramePipeline, WritesEachFrameInOrderAsItsFieldsAloneDrawIt)
{
    // The gap from 2 to 5 tells a frame's number from its place in the list: the fourth picture
    // must have the fields of frame 5.
    const std::vector<uint32_t> frames = {0, 1, 2, 5, 6, 7, 8, 9};
    std::vector<uint32_t> written;
    std::vector<std::vector<uint32_t>> pixelsWritten;
    std::vector<double> progress;
    DrawingWorkers workers(UsableProcessors(), BestKernel());
    // The writer thread only copies what it is given: every drawing happens on this thread.
    const FilmDrawn drawn = DrawFrames(
        View::Julia, kSize, frames, MorphFrame,
        [&](uint32_t frame, const MemoryTarget& pixels) {
            written.push_back(frame);
            pixelsWritten.push_back(pixels.Pixels());
            return true;
        },
        [&](double framesDrawn) { progress.push_back(framesDrawn); }, workers);
    EXPECT_TRUE(drawn.written);
    // This must hold before the loop: both vectors grow together in the writer, so equal lengths
    // here keep pixelsWritten[i] in range.
    ASSERT_EQ(written, frames);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(pixelsWritten[i], DrawnAlone(frames[i])) << "frame " << frames[i];
    EXPECT_GT(drawn.drawing.count(), 0.0);
    ASSERT_FALSE(progress.empty());
    // Equal neighbours pass, so progress may stand still but not fall back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), double(frames.size()));
}

TEST(FramePipeline, AFailedWriteEndsTheFilm)
{
    std::vector<uint32_t> written;
    DrawingWorkers workers(UsableProcessors(), BestKernel());
    const FilmDrawn drawn = DrawFrames(
        View::Julia, kSize, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, MorphFrame,
        [&](uint32_t frame, const MemoryTarget&) {
            written.push_back(frame);
            // The frame is recorded before the failure is returned, so 2 is in the list, while 3
            // and later must not reach the writer even if they are drawn by then.
            return frame != 2;
        },
        {}, workers);
    EXPECT_FALSE(drawn.written);
    EXPECT_EQ(written, (std::vector<uint32_t>{0, 1, 2}));
}

} // namespace
