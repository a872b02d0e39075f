// The views' names and the presets each view applies to the shared parameters before it draws.
#include "fractal/fields/views.h"

namespace {

// Each view overwrites only the parameters it fixes itself, so presets must be applied after the
// fields are read: Mandelbrot keeps its window, Julia its n, and Dragon neither. Names are looked
// up through the same array that gives them.
void SetEdges(DrawParameters& params, const PlaneEdges& edges)
{
    params.xmin = edges.xmin;
    params.xmax = edges.xmax;
    params.ymin = edges.ymin;
    params.ymax = edges.ymax;
}

} // namespace

void ApplyPresets(View view, DrawParameters& params)
{
    switch (view) {
    case View::Mandelbrot:
        params.n = kColorCount;
        break;
    case View::Julia:
        SetEdges(params, kJuliaPresetEdges);
        break;
    case View::Dragon:
        SetEdges(params, kDragonPresetEdges);
        params.n = kColorCount;
        break;
    }
}

std::string_view ViewName(View view)
{
    // Indexed by the View value, so the names must keep the enum's order.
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
