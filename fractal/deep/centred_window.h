// The Mandelbrot window around a centre, of a given width, in exact decimals: the edges X0, X1, Y0, Y1
// as texts, for shallow and deep pictures alike.
#pragma once

#include "fractal/fields/views.h"

#include <array>
#include <string>
#include <variant>

// The edges' texts X0, X1, Y0, Y1: X0 = x - width/2 and X1 = x + width/2 exactly; the height is the
// width times the picture's height over its width, exact where it has few digits and otherwise
// rounded to a millionth of a row's step, and Y0, Y1 lie half of it below and above y exactly. Or the
// one-line reason why the texts make no window.
std::variant<std::array<std::string, 4>, std::string> CentredWindow(const std::string& x, const std::string& y,
                                                                   const std::string& width, PictureSize size);
