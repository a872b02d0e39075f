// The renderer's stand-in for the window: the columns it reports drawn, which its progress bar shows.
#include "tools/render_host.h"

#include "fractal/fields/draw_params.h"
#include "fractal/frame/progressive_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records, at every event pump, the columns the host reports drawn and those the bitmap holds.
class PumpRecordingHost : public RenderHost {
public:
    using RenderHost::RenderHost;
    void PumpEvents() override
    {
        reported.push_back(DrawnColumns());
        uint32_t drawn = 0;
        while (drawn < Bitmap().Width() && Bitmap().Pixel(drawn, 1) != 0xFF000000)
            ++drawn;
        held.push_back(drawn);
        RenderHost::PumpEvents();
    }
    std::vector<uint32_t> reported;
    std::vector<uint32_t> held;
};

// A Julia picture with a Siegel disk, whose blocks outlast the time between pumps: the frame also
// pumps while a block is computed, and those pumps show no new columns.
TEST(RenderHost, ReportsTheColumnsDrawnAtEveryPumpOfASlowDrawing)
{
    PumpRecordingHost host(View::Julia, {80, 3});
    DrawParams = {0, 0, 0, 0, -0.390540870218399, -0.586787907346969, 3000000, 1};
    RunFrame(View::Julia, host);
    ASSERT_GT(host.reported.size(), 2u) << "no pump while a block was computed";
    EXPECT_EQ(host.reported, host.held);
    EXPECT_EQ(host.DrawnColumns(), 80u);
}

} // namespace
