// What the explorer's second pane shows of the point c = P + Qi under the pointer: its Julia set's
// fields, and those of the matching dragon, with the renderer's commands that draw them.
#pragma once

#include <complex>
#include <string>

// The dragon's constant lambda of z -> lambda z (1 - z), conjugate to z^2 + c when
// c = lambda/2 - lambda^2/4: lambda = 1 + sqrt(1 - 4c), the root with Re lambda >= 1.
std::complex<double> DragonConstant(std::complex<double> c);

// The answer of /api/point as JSON: {"julia": {"fields", "command"}, "dragon": {"fields", "command"}}.
std::string PointAnswer(std::complex<double> c);
