// The whole sweep of windows on the edges of the cardioid and the largest bulb, every kernel of this
// processor against the plain rule: millions of pixels, adders down to 1. Prints its figures; exits 1
// on any pixel that differs.
#include "tests/fractal/kernels/interior_sweep.h"

#include <chrono>
#include <cstdio>

int main()
{
    const SweepPlan plan{{1e-2, 1e-4, 1e-7},
                         {{21042, 256}, {1677, 128}, {168, 64}, {17, 24}, {1, 8}}};
    bool faultless = true;
    for (const Kernel kernel : kAllKernels) {
        if (!KernelSupported(kernel))
            continue;
        const auto start = std::chrono::steady_clock::now();
        const SweepResult result = RunInteriorSweep(plan, kernel);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-7s %9llu pixels, %9llu proven never to escape, %zu differ from the plain rule (%.0f s)\n",
                    std::string(KernelName(kernel)).c_str(), (unsigned long long)result.pixels, (unsigned long long)result.provenPixels,
                    result.faults.size(), seconds);
        for (const std::string& fault : result.faults)
            std::printf("  %s\n", fault.c_str());
        faultless = faultless && result.faults.empty();
    }
    return faultless ? 0 : 1;
}
