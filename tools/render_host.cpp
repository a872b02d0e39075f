// The headless renderer's stand-in for the window: one in-memory bitmap, a drawing clock and a
// progress bar on a terminal.
#include "render_host.h"

#include "fractal/progressive_frame.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr auto kQuietTime = std::chrono::seconds(1);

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
    progress_.Show(shown, bitmap_.Width());
}

void RenderHost::FinishProgress()
{
    progress_.Clear();
}

double RenderHost::DrawingMilliseconds() const
{
    return std::chrono::duration<double, std::milli>(bitmap_.lastUnmap - bitmap_.firstMap).count();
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
