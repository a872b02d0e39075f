// The pictures the benchmarks draw, a window stand-in that times its event pumps, and step counting.
#pragma once

#include "fractal/frame/drawing_host.h"
#include "fractal/engine/drawing_setup.h"
#include "fractal/engine/drawing_workers.h"
#include "fractal/frame/memory_target.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

using BenchClock = std::chrono::steady_clock;

struct BenchPicture {
    View view;
    DrawParameters params; // as the click handler leaves them, before the view's presets
    uint32_t width;
    uint32_t height;
};

// The view's picture drawn with the window's stored field values.
BenchPicture StoredPicture(View view);
// The view's stored fields drawn at twice the stored picture's width and height.
BenchPicture BigPicture(View view);
// The deep variations: the whole Mandelbrot set at adder 1, the Julia set at P -0.123, Q 0.745,
// N -1, adder 1, and the stored dragon at adder 1.
BenchPicture DeepPicture(View view);

// The drawing's setup as the frame prepares it, presets applied.
DrawingSetup SetupOf(const BenchPicture& picture);

// A window stand-in with the views' bitmaps, each sized for the picture drawn in it, and workers of its
// own as the window has (a worker per usable processor, the best kernel); it records when each pump
// happens.
class TimedHost : public DrawingHost {
public:
    TimedHost();
    PixelTarget& ViewBitmap(View view) override { return bitmaps_[size_t(view)]; }
    const MemoryTarget& Bitmap(View view) const { return bitmaps_[size_t(view)]; }
    void SetDrawingSize(uint32_t, uint32_t, uint32_t) override {}
    void PumpEvents() override;
    std::chrono::steady_clock::duration TimeBetweenPumps() const override;

    // Draws the picture through the whole frame; returns its time in seconds.
    double Draw(const BenchPicture& picture);
    // The longest time between the start of the last drawing, its pumps and its end, in seconds.
    double LongestPumpGap() const;
    // Stands for a double-click on the picture at the first pump this long after a drawing starts.
    void StopAfter(double seconds) { stopAfter_ = seconds; }
    // From that stop request to the end of the drawing, in seconds; none when the drawing ended first.
    std::optional<double> StopLatency() const;

    // The kernel its workers run.
    const Kernel kernel = BestKernel();

private:
    std::array<MemoryTarget, 3> bitmaps_;
    DrawingWorkers workers_;
    std::vector<BenchClock::time_point> pumps_;
    std::optional<double> stopAfter_;
    bool stopRequested_ = false;
    std::optional<BenchClock::time_point> stopRequestedAt_;
};

// The reference colour of every pixel, column by column, and the time it took in seconds.
double ReferenceColors(const DrawingSetup& setup, std::vector<uint32_t>& colors);

// Whether the bitmap holds the given colours (column by column) as opaque pixels.
bool SamePicture(const MemoryTarget& bitmap, const std::vector<uint32_t>& colors);

// How many steps the reference rule takes at the pixel; none when more than `limit`.
std::optional<uint64_t> StepsAt(const DrawingSetup& setup, uint32_t column, uint32_t row, uint64_t limit);

double SecondsSince(BenchClock::time_point start);

// Times measured on a machine shared with other work vary from one run to the next: the median of
// several is compared.
double Median(std::vector<double> values);
