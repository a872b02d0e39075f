// Tests of the renderer's progress bar: written only when what it shows changes, and blanked at the end.
#include "renderer/output/progress_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A progress bar that writes into a string.
class CapturedBar {
public:
    // Members are initialised in declaration order: buffer_ and size_ get their null and zero
    // first, then open_memstream takes their addresses. Declared after stream_, their initialisers
    // would overwrite what the stream stored there.
    CapturedBar() : stream_(open_memstream(&buffer_, &size_)), bar_(stream_) {}
    ~CapturedBar()
    {
        // The stream uses the buffer until it is closed, and closing leaves it to the caller to
        // free, so the order matters.
        std::fclose(stream_);
        std::free(buffer_);
    }
    ProgressBar& Bar() { return bar_; }
    std::string Written()
    {
        // buffer_ and size_ are brought up to date only by a flush or a close.
        std::fflush(stream_);
        return std::string(buffer_, size_);
    }
    // Each drawing holds one '[', so a note that holds another would be counted as a redraw.
    long Redraws() { return std::ranges::count(Written(), '['); }

private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::FILE* stream_;
    ProgressBar bar_;
};

TEST(ProgressBar, IsWrittenOnlyWhenItsBarOrPercentageChanges)
{
    CapturedBar captured;
    for (int i = 0; i < 1000; ++i)
        captured.Bar().Show(3, 1000);
    EXPECT_EQ(captured.Written(), "\r[                                        ]   0%");
    // Both figures round down: 9 of 1000 is 0.9 % and 0.36 of 40 cells, so nothing changes; 10
    // reaches 1 %, and 25 gives 2 % and exactly one cell.
    captured.Bar().Show(9, 1000);
    EXPECT_EQ(captured.Redraws(), 1);
    captured.Bar().Show(10, 1000);
    EXPECT_TRUE(captured.Written().ends_with("\r[                                        ]   1%"));
    captured.Bar().Show(25, 1000);
    EXPECT_TRUE(captured.Written().ends_with("\r[#                                       ]   2%"));
    EXPECT_EQ(captured.Redraws(), 3);
}

TEST(ProgressBar, AWholeDrawingRedrawsItAtMostOnceForEachStepOfBarAndPercentage)
{
    CapturedBar captured;
    const uint64_t columns = 16384;
    // shown runs up to 16400, which std::min brings back to 16384, so the last step is exactly 100
    // %.
    for (uint64_t shown = 0; shown < columns + 40; shown += 40)
        for (int pumps = 0; pumps < 10; ++pumps)
            captured.Bar().Show(std::min(shown, columns), columns);
    // The first drawing, 100 steps of percentage and 40 of the bar, against 4110 calls of Show.
    EXPECT_LE(captured.Redraws(), 1 + 100 + 40);
    EXPECT_TRUE(captured.Written().ends_with("\r[########################################] 100%"));
}

TEST(ProgressBar, ClearingBlanksTheLineOnlyWhenABarWasShown)
{
    CapturedBar captured;
    captured.Bar().Clear();
    EXPECT_EQ(captured.Written(), "");
    captured.Bar().Show(1, 2);
    const std::string bar = captured.Written();
    captured.Bar().Clear();
    // The leading "\r" takes no column, so the blanks are one fewer than the bytes.
    EXPECT_EQ(captured.Written(), bar + "\r" + std::string(bar.size() - 1, ' ') + "\r");
    captured.Bar().Show(1, 2);
    EXPECT_EQ(captured.Redraws(), 2) << "a bar shown again after clearing";
}

} // namespace

namespace {

TEST(ProgressBar, TellsWhatIsDoneAndOnceTheWorkHasRunAFewSecondsTheTimeLeft)
{
    // The estimate is elapsed * (total - rows) / rows: 3.0 * 3648 / 1216 = 9 s. It is left out
    // below 3 s, with no row done (nothing to divide by) and with all done. 17450 s shows as 4 h
    // 50 min, the seconds dropped.
    const struct {
        uint64_t rows, total;
        double elapsed;
        const char* text;
    } cases[] = {
        {0, 4864, 0.5, "0/4864 rows"},
        {1216, 4864, 2.9, "1216/4864 rows"},
        {1216, 4864, 3.0, "1216/4864 rows, about 9 s left"},
        {0, 4864, 10.0, "0/4864 rows"},
        {100, 29184, 60.0, "100/29184 rows, about 4 h 50 min left"},
        {1000, 2000, 90.5, "1000/2000 rows, about 1 min 31 s left"},
        {2000, 2000, 90.5, "2000/2000 rows"},
    };
    for (const auto& [rows, total, elapsed, text] : cases)
        EXPECT_EQ(DoneAndTimeLeft(rows, total, "rows", elapsed), text);
    EXPECT_EQ(DoneAndTimeLeft(30, 300, "frames", 10.0), "30/300 frames, about 1 min 30 s left");
}

TEST(ProgressBar, ShowsItsNoteAfterThePercentageAndBlanksWhatAShorterLineLeaves)
{
    CapturedBar captured;
    captured.Bar().Show(1, 2, "1/2 rows, about 10 s left");
    EXPECT_EQ(captured.Written(), "\r[####################                    ]  50%  1/2 rows, about 10 s left");
    captured.Bar().Show(1, 2, "1/2 rows, about 9 s left");
    // "9 s" is one character shorter than "10 s", so one blank must cover the old line's last
    // letter.
    EXPECT_TRUE(captured.Written().ends_with("  1/2 rows, about 9 s left ")) << captured.Written();
}

} // namespace
