// The headless renderer's stand-in for the window: one in-memory bitmap, a drawing clock and a
// progress bar on a terminal.
#include "render_host.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Gives the drawing core one bitmap that notes when it is first mapped, last unmapped and how many
// columns it has received; the drawing time and the progress bar are both read from those notes.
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
    // The second counts from the host's construction, so a bar appears only for a drawing that
    // lasts longer.
    if (!showProgress_ || Clock::now() - start_ < kQuietTime)
        return;
    progress_.Show(DrawnColumns(), bitmap_.Width());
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
    // A default time point means "not mapped yet"; later mappings keep the first time.
    if (firstMap == Clock::time_point{})
        firstMap = Clock::now();
    return MemoryTarget::Map();
}

void RenderHost::ClockedBitmap::SetColumns(uint32_t x, uint32_t count, const uint32_t* colors)
{
    MemoryTarget::SetColumns(x, count, colors);
    drawnColumns = x + count;
}

void RenderHost::ClockedBitmap::Unmap()
{
    MemoryTarget::Unmap();
    lastUnmap = Clock::now();
}
