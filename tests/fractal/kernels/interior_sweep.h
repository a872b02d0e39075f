// Windows that hug the edges of the Mandelbrot set's cardioid and largest bulb, drawn by a kernel and
// compared pixel for pixel with the plain rule run to the depth: where the proof that a point never
// escapes (rules/interior_proof.h) would be wrong, it shows here. The tests run a small plan; the
// script scripts/interior-sweep.sh the whole one.
#pragma once

#include "fractal/engine/drawing_setup.h"
#include "fractal/kernels/kernel_choice.h"
#include "fractal/rules/counter_depth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// A point on the edge of the cardioid or of the largest bulb.
struct EdgePoint {
    const char* name;
    std::complex<double> c;
};

inline std::vector<EdgePoint> EdgePoints()
{
    // The cardioid's edge is e^{it}/2 - e^{2it}/4, the bulb's -1 + e^{it}/4.
    auto cardioid = [](double t) { return std::polar(0.5, t) - std::polar(0.25, 2.0 * t); };
    auto bulb = [](double t) { return std::complex<double>(-1.0, 0.0) + std::polar(0.25, t); };
    return {
        {"neck", {-0.75, 0.0}},
        {"cusp", {0.25, 0.0}},
        {"bulb's far end", {-1.25, 0.0}},
        {"bulb's top", {-1.0, 0.25}},
        {"cardioid at t = 1", cardioid(1.0)},
        {"cardioid at t = 2.5", cardioid(2.5)},
        {"cardioid at the period-3 bulb", cardioid(2.0 * M_PI / 3.0)},
        {"bulb at t = 1", bulb(1.0)},
    };
}

// Square windows of each half-width about each edge point, at each adder, of side pixels a side.
struct SweepPlan {
    std::vector<double> halfWidths;
    struct Depth {
        uint32_t adder;
        uint32_t side;
    };
    std::vector<Depth> depths;
};

struct SweepResult {
    uint64_t pixels = 0;
    uint64_t provenPixels = 0;
    std::vector<std::string> faults; // one line each, the first few
};

namespace interior_sweep {

// Hands a kernel every pixel of a picture, in runs of one column.
class WholePicture final : public PixelRuns {
public:
    WholePicture(uint32_t pixels, uint32_t runLength) : pixels_(pixels), runLength_(runLength) {}
    bool Next(uint32_t& begin, uint32_t& end) override
    {
        if (next_ >= pixels_)
            return false;
        begin = next_;
        end = next_ = std::min(pixels_, next_ + runLength_);
        return true;
    }

private:
    const uint32_t pixels_;
    const uint32_t runLength_;
    uint32_t next_ = 0;
};

// The plain rule's colours, column by column, on two threads: interior pixels run to the depth.
inline std::vector<uint32_t> PlainPicture(const DrawingSetup& setup)
{
    std::vector<uint32_t> colors(size_t(setup.width) * setup.height);
    auto drawColumns = [&](uint32_t first) {
        for (uint32_t column = first; column < setup.width; column += 2)
            for (uint32_t row = 0; row < setup.height; ++row)
                colors[size_t(column) * setup.height + row] = ReferenceColor(setup, column, row);
    };
    std::thread other(drawColumns, 1);
    drawColumns(0);
    other.join();
    return colors;
}

} // namespace interior_sweep

inline SweepResult RunInteriorSweep(const SweepPlan& plan, Kernel kernel)
{
    SweepResult result;
    for (const EdgePoint& point : EdgePoints())
        for (const double halfWidth : plan.halfWidths)
            for (const SweepPlan::Depth& depth : plan.depths) {
                const DrawParameters params{point.c.real() - halfWidth, point.c.real() + halfWidth,
                                            point.c.imag() - halfWidth, point.c.imag() + halfWidth,
                                            0.0, 0.0, kColorCount, depth.adder};
                const DrawingSetup setup = PrepareDrawing(View::Mandelbrot, params, depth.side, depth.side);
                std::vector<uint32_t> colors(size_t(depth.side) * depth.side);
                const PixelJob job = PixelJobOf(setup, 0, colors.data());
                interior_sweep::WholePicture runs(uint32_t(colors.size()), depth.side);
                const CancelToken notCancelled{false};
                result.provenPixels += ComputeRuns(kernel, job, runs, notCancelled).provenPixels;
                result.pixels += colors.size();
                const std::vector<uint32_t> plain = interior_sweep::PlainPicture(setup);
                for (size_t i = 0; i < colors.size(); ++i)
                    if (colors[i] != plain[i] && result.faults.size() < 5)
                        result.faults.push_back(std::string(KernelName(kernel)) + ", " + point.name +
                                                ", half-width " + std::to_string(halfWidth) + ", adder " +
                                                std::to_string(depth.adder) + ": pixel " + std::to_string(i) +
                                                " is " + std::to_string(colors[i]) + ", the plain rule gives " +
                                                std::to_string(plain[i]));
            }
    return result;
}
