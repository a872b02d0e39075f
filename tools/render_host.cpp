// The headless renderer's stand-in for the window: one in-memory bitmap, a drawing clock and a
// progress bar on a terminal.
#include "render_host.h"

#include "fractal/progressive_frame.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr int kBarWidth = 40;

} // namespace

RenderHost::RenderHost(View view, PictureSize size)
    : view_(view), bitmap_(size, kOpaqueBlack), showProgress_(isatty(STDERR_FILENO) == 1)
{
}

PixelTarget& RenderHost::ViewBitmap(View view)
{
    return view == view_ ? static_cast<PixelTarget&>(bitmap_) : unused_;
}

void RenderHost::PumpEvents()
{
    if (!showProgress_ || Clock::now() - start_ < kQuietTime)
        return;
    const uint32_t shown = std::min<uint32_t>(uint32_t(bitmap_.UnmapCount()) * kColumnsPerBlock, bitmap_.Width());
    const int filled = int(uint64_t(shown) * kBarWidth / bitmap_.Width());
    std::fprintf(stderr, "\r[%s%s] %3u%%", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(kBarWidth - filled), ' ').c_str(), unsigned(uint64_t(shown) * 100 / bitmap_.Width()));
    std::fflush(stderr);
    progressShown_ = true;
}

void RenderHost::FinishProgress()
{
    if (progressShown_)
        std::fprintf(stderr, "\r%*s\r", kBarWidth + 8, "");
}

int64_t RenderHost::DrawingMilliseconds() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(bitmap_.lastUnmap - bitmap_.firstMap).count();
}

bool RenderHost::ClockedBitmap::Map()
{
    if (MapCount() == 0)
        firstMap = Clock::now();
    return MemoryTarget::Map();
}

void RenderHost::ClockedBitmap::Unmap()
{
    MemoryTarget::Unmap();
    lastUnmap = Clock::now();
}
