// Windows that hug the edges of the Mandelbrot set's cardioid and largest bulb, drawn by a kernel and
// compared pixel for pixel with the plain rule run to the depth: where the proof that a point never
// escapes (rules/interior_proof.h) would be wrong, it shows here. The tests run a small plan; the
// script scripts/interior-sweep.sh the whole one.
#pragma once

#include "fractal/engine/drawing_setup.h"
#include "fractal/kernels/kernel_choice.h"
#include "tests/fractal/kernels/kernel_pictures.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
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
                const KernelPicture picture = ComputeWithKernel(kernel, setup, depth.side);
                const std::vector<uint32_t>& colors = picture.colors;
                if (!picture.completed)
                    result.faults.push_back(std::string(KernelName(kernel)) + ", " + point.name + ": not completed");
                result.provenPixels += picture.provenPixels;
                result.pixels += colors.size();
                const std::vector<uint32_t> plain = ReferencePicture(setup);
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
