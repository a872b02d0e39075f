// A film's path of fields: the field texts of every frame, from the first frame's fields to the last's.
#include "field_path.h"

#include "fractal/deep/deep_window.h"
#include "fractal/fields/field_reading.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <type_traits>

namespace {

DrawParameters ValuesOf(const ViewFields& fields)
{
    return PictureParameters(fields);
}

// How far along its way, from 0 to 1, an edge of an axis whose size changes by the factor
// exp(logRatio) is at time t: the size changes by the same factor from frame to frame.
// (1 - r^t) / (1 - r), written so that it stays exact as r nears 1 and becomes t there.
double ZoomWeight(double logRatio, double t)
{
    // Without the test a pan would be 0 / 0. For sizes 4 to 1 at t = 0.5 the weight is 0.5 / 0.75
    // = 2/3, and the size there is 4 - 3 * 2/3 = 2, the geometric middle.
    return logRatio == 0.0 ? t : std::expm1(t * logRatio) / std::expm1(logRatio);
}

uint32_t CountAt(uint32_t from, uint32_t to, double t)
{
    // As doubles the counts are exact, and b - a can go negative where unsigned numbers would wrap
    // round.
    const double a = from;
    const double b = to;
    // From 100 to 10000 the middle is 1000. From 0 to 100 it is 50, since neither the ratio nor
    // its logarithm would be usable with a zero end.
    const double value = from == 0 || to == 0 ? a + (b - a) * t : a * std::exp(t * std::log(b / a));
    // exp and log can land slightly outside the two ends; the clamp brings the value back and so
    // keeps the conversion to uint32_t in range.
    return uint32_t(std::clamp(std::round(value), std::min(a, b), std::max(a, b)));
}

// The logarithm of the ratio of the sizes from - to of an axis, or the reason why no zoom leads
// from one to the other.
std::variant<double, std::string> LogRatio(double fromLow, double fromHigh, double toLow, double toHigh,
                                           const char* low, const char* high, const char* size)
{
    const double ratio = (toHigh - toLow) / (fromHigh - fromLow);
    // A first size of zero makes the ratio infinite or not a number. The latter fails the
    // comparison with 0 as well, so both end in the message.
    if (ratio > 0.0 && std::isfinite(ratio))
        return std::log(ratio);
    return std::string("cannot zoom from ") + low + "=" + RealText(fromLow) + " " + high + "=" +
           RealText(fromHigh) + " to " + low + "=" + RealText(toLow) + " " + high + "=" + RealText(toHigh) +
           ": the " + size + " would change by a ratio of " + RealText(ratio) +
           ", and a zoom needs a finite ratio above 0";
}

} // namespace

FieldPath::FieldPath(const ViewFields& first, const ViewFields& last, uint32_t frames)
    : first_(first), last_(last), frames_(frames), from_(ValuesOf(first)), to_(ValuesOf(last))
{
}

std::variant<FieldPath, std::string> FieldPath::Make(const ViewFields& first, const ViewFields& last,
                                                      uint32_t frames, PictureSize size)
{
    // The code below takes the last fields as the same alternative as the first, with std::get and
    // by dereferencing lastWindow.
    assert(first.index() == last.index());
    // Frame and ExactZoom divide by frames - 1, so a single frame must not get past here.
    if (frames < 2)
        return "a film needs at least 2 frames, not " + std::to_string(frames);
    FieldPath path(first, last, frames);
    const auto* firstWindow = std::get_if<MandelbrotFields>(&first);
    const auto* lastWindow = std::get_if<MandelbrotFields>(&last);
    // One deep end is enough to take the edges of the whole film from ExactZoom, including the
    // frames that doubles could draw.
    if (firstWindow && (NeedsDeepDrawing(*firstWindow, size) || NeedsDeepDrawing(*lastWindow, size))) {
        auto zoom = ExactZoom::Make(*firstWindow, *lastWindow, frames);
        if (const auto* reason = std::get_if<std::string>(&zoom))
            return *reason;
        // Copies of the path share this one zoom, which nothing changes once it is made.
        path.exactZoom_ = std::make_shared<const ExactZoom>(std::get<ExactZoom>(std::move(zoom)));
    }
    const DrawParameters& from = path.from_;
    const DrawParameters& to = path.to_;
    std::string fault;
    bool zoomsWidth = false;
    bool zoomsHeight = false;
    std::visit(
        [&](const auto& firstFields) {
            const auto& lastFields = std::get<std::decay_t<decltype(firstFields)>>(last);
            ForEachField(firstFields, [&](const auto& field) {
                const auto* real = std::get_if<RealField>(&field.reading);
                // The texts are compared, not the values: 1 and 1.0 count as a move, and the
                // frames between get a newly written text. Counts are whole numbers and need no
                // check for finiteness.
                if (firstFields.*field.text == lastFields.*field.text || real == nullptr)
                    return;
                // One moving edge is enough: the ratio is worked out from both edges of the axis.
                zoomsWidth |= field.motion == FieldMotion::ZoomWidth;
                zoomsHeight |= field.motion == FieldMotion::ZoomHeight;
                const double a = from.*real->parameter;
                const double b = to.*real->parameter;
                // Testing the difference catches an infinite end and also two finite ends too far
                // apart, such as -1e308 and 1e308, whose difference overflows. Only the first
                // fault found is kept.
                if (fault.empty() && !std::isfinite(b - a))
                    fault = std::string("cannot move ") + field.name + " from " + RealText(a) + " to " +
                            RealText(b) + ": a field that moves needs finite numbers not too far apart";
            });
        },
        first);
    if (!fault.empty())
        return fault;

    // With an exact zoom this is skipped, since ExactZoom::Make has already checked both ratios,
    // and the doubles of deep edges may be equal.
    if (zoomsWidth && !path.exactZoom_) {
        const auto logRatio = LogRatio(from.xmin, from.xmax, to.xmin, to.xmax, "X0", "X1", "width");
        if (const auto* reason = std::get_if<std::string>(&logRatio))
            return *reason;
        path.widthLogRatio_ = std::get<double>(logRatio);
    }
    if (zoomsHeight && !path.exactZoom_) {
        const auto logRatio = LogRatio(from.ymin, from.ymax, to.ymin, to.ymax, "Y0", "Y1", "height");
        if (const auto* reason = std::get_if<std::string>(&logRatio))
            return *reason;
        path.heightLogRatio_ = std::get<double>(logRatio);
    }
    return path;
}

ViewFields FieldPath::Frame(uint32_t index) const
{
    assert(index < frames_);
    // The ends are returned as given, not calculated, so their texts are never rewritten or
    // rounded.
    if (index == 0)
        return first_;
    if (index == frames_ - 1)
        return last_;
    const double t = double(index) / double(frames_ - 1);
    ViewFields frame = first_;
    // Edges works out all four texts at once, so it is called once per frame and the fields below
    // pick theirs.
    const auto exactEdges = exactZoom_ ? std::optional(exactZoom_->Edges(index)) : std::nullopt;
    std::visit(
        [&](auto& fields) {
            const auto& lastFields = std::get<std::decay_t<decltype(fields)>>(last_);
            ForEachField(fields, [&](const auto& field) {
                // The frame began as a copy of the first one and each field is changed only in its
                // own turn, so this still compares the first text with the last.
                if (fields.*field.text == lastFields.*field.text)
                    return;
                // Counts must leave here: the std::get<RealField> further down throws for a field
                // of another kind.
                if (const auto* count = std::get_if<CountField>(&field.reading)) {
                    fields.*field.text =
                        std::to_string(CountAt(from_.*count->parameter, to_.*count->parameter, t));
                    return;
                }
                // In a deep film only the window's edges come from the exact zoom; counts have
                // been handled above.
                if (exactEdges && (field.motion == FieldMotion::ZoomWidth || field.motion == FieldMotion::ZoomHeight)) {
                    fields.*field.text = (*exactEdges)[ExactZoom::EdgeIndex(field.name)];
                    return;
                }
                const double weight = field.motion == FieldMotion::ZoomWidth    ? ZoomWeight(widthLogRatio_, t)
                                      : field.motion == FieldMotion::ZoomHeight ? ZoomWeight(heightLogRatio_, t)
                                                                                : t;
                const auto parameter = std::get<RealField>(field.reading).parameter;
                const double a = from_.*parameter;
                // For X0 from -2 to -0.5 and X1 from 2 to 0.5, weight 2/3 gives -1 and 1: a width
                // of 2 between 4 and 1. Make has made sure that the difference is finite.
                fields.*field.text = RealText(a + (to_.*parameter - a) * weight);
            });
        },
        frame);
    return frame;
}
