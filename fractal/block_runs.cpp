// Handing out the pixels of a block to the workers in runs.
#include "block_runs.h"

#include <algorithm>

namespace {

constexpr auto kQuickRun = std::chrono::microseconds(50);
constexpr auto kSlowRun = std::chrono::milliseconds(1);

} // namespace

// Moves by one factor of two per claim and stays within kShortest and kLongest; a gap from 50 µs
// to 1 ms leaves the length as it is.
void RunLength::Adapt(std::chrono::steady_clock::time_point now)
{
    const auto sinceLastClaim = now - lastClaim_;
    lastClaim_ = now;
    if (sinceLastClaim < kQuickRun)
        pixels_ = std::min(pixels_ * 2, kLongest);
    else if (sinceLastClaim > kSlowRun)
        pixels_ = std::max(pixels_ / 2, kShortest);
}

BlockParts::BlockParts(uint32_t pixelCount, unsigned workers)
    : count_(workers), parts_(std::make_unique<Part[]>(workers))
{
    for (unsigned i = 0; i < workers; ++i) {
        // The product needs 64 bits. Neighbouring parts share a bound, so no pixel is lost or
        // doubled: 10 pixels for 3 workers give [0, 3), [3, 6) and [6, 10).
        parts_[i].next.store(uint32_t(uint64_t(pixelCount) * i / workers), std::memory_order_relaxed);
        parts_[i].end = uint32_t(uint64_t(pixelCount) * (i + 1) / workers);
    }
}

bool BlockParts::Claim(unsigned worker, uint32_t pixels, uint32_t& begin, uint32_t& end)
{
    for (unsigned i = 0; i < count_; ++i) {
        Part& part = parts_[(worker + i) % count_];
        // Looked at first, so that the counter of a part handed out stops growing.
        if (part.next.load(std::memory_order_relaxed) >= part.end)
            continue;
        // Another thread may have claimed since the look above, hence the second test against the
        // end.
        const uint32_t first = part.next.fetch_add(pixels, std::memory_order_relaxed);
        if (first >= part.end)
            continue;
        begin = first;
        // With 90 claimed, an end of 100 and runs of 64, this gives [90, 100).
        end = first + std::min(pixels, part.end - first);
        return true;
    }
    return false;
}

// True means handed out: the last runs may still be computing.
bool BlockParts::AllClaimed() const
{
    for (unsigned i = 0; i < count_; ++i)
        if (parts_[i].next.load(std::memory_order_relaxed) < parts_[i].end)
            return false;
    return true;
}
