// The Mandelbrot window around a centre, of a given width, in exact decimals.
#include "fractal/deep/centred_window.h"

#include "fractal/deep/exact_decimal.h"

#include <cmath>

std::variant<std::array<std::string, 4>, std::string> CentredWindow(const std::string& x, const std::string& y,
                                                                   const std::string& width, PictureSize size)
{
    const auto centreX = ExactDecimal::Parse(x);
    const auto centreY = ExactDecimal::Parse(y);
    if (!centreX || !centreY)
        return "--center '" + x + "," + y + "' is not X,Y, two decimal numbers such as -0.75,0.1";
    const auto wide = ExactDecimal::Parse(width);
    if (!wide || wide->IsZero() || width[0] == '-')
        return "--width '" + width + "' is not a decimal number above 0, such as 3 or 1e-60";
    // Digits enough that the height is off by less than a millionth of a row's step.
    const int digits = int(std::ceil(std::log10(double(size.height)))) + 7;
    const ExactDecimal high = wide->Scaled(size.height, size.width, digits);
    const ExactDecimal halfWidth = wide->Half();
    const ExactDecimal halfHeight = high.Half();
    return std::array<std::string, 4>{(*centreX - halfWidth).Text(), (*centreX + halfWidth).Text(),
                                      (*centreY - halfHeight).Text(), (*centreY + halfHeight).Text()};
}
