// The views' names and the presets each view applies to the shared parameters before it draws.
#include "fractal/fields/views.h"

void ApplyPresets(View view, DrawParameters& params)
{
    switch (view) {
    case View::Mandelbrot:
        params.n = kColorCount;
        break;
    case View::Julia:
        params.xmin = -1.8;
        params.xmax = 1.8;
        params.ymin = -1.2;
        params.ymax = 1.2;
        break;
    case View::Dragon:
        params.xmin = -0.4;
        params.xmax = 1.4;
        params.ymin = -0.8;
        params.ymax = 0.8;
        params.n = kColorCount;
        break;
    }
}

std::string_view ViewName(View view)
{
    constexpr std::string_view names[] = {"mandelbrot", "julia", "dragon"};
    return names[static_cast<int>(view)];
}

std::optional<View> ViewNamed(std::string_view name)
{
    for (const View view : kAllViews)
        if (ViewName(view) == name)
            return view;
    return std::nullopt;
}
