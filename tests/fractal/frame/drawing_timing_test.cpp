// How quickly a deep drawing answers: the longest time between two event pumps, and from a stop
// request to the drawing's end. Bounds about ten times what a quiet machine takes, so that only a
// real fault fails them; built in the Release build only.
#include "test_host.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

TEST(DeepDrawing, PumpsEventsOftenAndEndsSoonAfterAStop)
{
    // A Siegel disk at a depth of 100 million steps: its points never repeat, and each block takes
    // seconds.
    TestHost host(80, 3);
    host.timeBetweenPumps = std::chrono::milliseconds(10); // as the window asks
    host.params = {0, 0, 0, 0, -0.390540870218399, -0.586787907346969, 100000000, 1};
    std::vector<Clock::time_point> pumps{Clock::now()};
    Clock::time_point stopRequested;
    host.onPump = [&](int) {
        pumps.push_back(Clock::now());
        if (!host.stopRequested && pumps.back() - pumps.front() >= std::chrono::milliseconds(300)) {
            host.stopRequested = true;
            stopRequested = pumps.back();
        }
    };
    host.Draw(View::Julia);
    const Clock::time_point end = Clock::now();
    pumps.push_back(end);

    Milliseconds longestGap{0};
    for (size_t i = 1; i < pumps.size(); ++i)
        longestGap = std::max(longestGap, Milliseconds(pumps[i] - pumps[i - 1]));
    EXPECT_LT(longestGap.count(), 200.0);
    ASSERT_TRUE(host.stopRequested) << "the drawing ended before the stop request";
    EXPECT_LT(Milliseconds(end - stopRequested).count(), 500.0);
}

} // namespace
