// A deep Mandelbrot picture: one reference orbit for the whole window, and every pixel followed as a
// small difference from it, or iterated in many bits where the doubles cannot decide an escape test.
//
// Threads: DrawRows starts its own threads and joins them before it returns; each thread takes rows
// from a shared counter and writes only those rows. The counts are atomic. A pixel depends only on
// the window (the reference's point is found from the window alone), never on how the rows are split.
#pragma once

#include "fractal/deep/bilinear_steps.h"
#include "fractal/deep/deep_window.h"
#include "fractal/deep/perturbed_steps.h"
#include "fractal/deep/reference_orbit.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

struct DeepCounts {
    uint64_t referenceSteps = 0;              // of the reference orbit, in many bits
    std::chrono::duration<double> referenceTime{};
    uint64_t followedSteps = 0;               // of all pixels, in doubles
    uint64_t bulkSteps = 0;                   // skipped in bulk
    uint64_t rebases = 0;
    uint64_t exactPixels = 0;                 // iterated in many bits
    uint64_t exactSteps = 0;
    uint64_t undecidedPixels = 0;             // left undecided even there (|z|² = 4 to many digits)
};

class DeepPicture {
public:
    // `bulk`: whether to take bulk steps where they hold (the pixels are the same either way).
    explicit DeepPicture(const DeepWindow& window, bool bulk = true);

    // The colour values (0xRRGGBB) of `rowCount` rows from `firstRow`, row after row, `width` per row.
    void DrawRows(uint32_t firstRow, uint32_t rowCount, uint32_t* colors, unsigned threads);

    const DeepWindow& Window() const { return window_; }
    const ReferenceOrbit& Orbit() const { return orbit_; }
    int Scale() const { return scale_; }
    DeepCounts Counts() const;

private:
    uint32_t PixelColor(uint32_t column, uint32_t row);

    DeepWindow window_;
    ReferenceOrbit orbit_;
    std::chrono::duration<double> referenceTime_{};
    int scale_ = 0;
    std::vector<ScaledDifference> columns_; // re: the column's δc's real part; im unused
    std::vector<ScaledDifference> rows_;    // im: the row's δc's imaginary part; re unused
    std::optional<BilinearSteps> bulk_;
    std::atomic<uint64_t> bulkSteps_{0}, followedSteps_{0}, rebases_{0}, exactPixels_{0}, exactSteps_{0}, undecided_{0};
};

// The bits of a deep window's reference orbit and exact pixels: the window's and a margin.
mpfr_prec_t DeepBits(const DeepWindow& window);
