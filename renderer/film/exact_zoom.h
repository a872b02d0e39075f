// A zoom of the Mandelbrot window past the doubles: each frame's edges worked out in many bits and
// written with as many digits as the frame's width needs.
#pragma once

#include "fractal/deep/big_real.h"
#include "fractal/fields/field_texts.h"

#include <array>
#include <string>
#include <string_view>
#include <variant>

class ExactZoom {
public:
    // The zoom from the first frame's edges to the last's over `frames` frames, or the one-line reason
    // why no zoom leads from one to the other.
    static std::variant<ExactZoom, std::string> Make(const MandelbrotFields& first, const MandelbrotFields& last,
                                                      uint32_t frames);

    // The texts of X0, X1, Y0, Y1 in frame `index`, from 1 to frames - 2: each edge at its place on the
    // constant-speed zoom (as for doubles, written in field_path.h), rounded to twelve digits below the
    // frame's width or height.
    std::array<std::string, 4> Edges(uint32_t index) const;
    // Where the edge of that name (X0, X1, Y0 or Y1) lies in Edges().
    static size_t EdgeIndex(std::string_view name);

private:
    ExactZoom() = default;

    uint32_t frames_ = 0;
    mpfr_prec_t bits_ = 0;
    std::array<BigReal, 4> from_; // X0, X1, Y0, Y1 of the first frame
    std::array<BigReal, 4> to_;
    std::array<BigReal, 2> logRatio_; // of the width and of the height, last to first; 0 for a pan
};
