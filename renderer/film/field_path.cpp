// A film's path of fields: the field texts of every frame, from the first frame's fields to the last's.
#include "field_path.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <span>

namespace {

enum class Motion { ZoomWidth, ZoomHeight, EqualSteps, Geometric };

// A field, how it moves, and where the view reads it: a real field or a count.
template <typename Fields>
struct MovingField {
    const char* name;
    std::string Fields::*text;
    Motion motion;
    double DrawParameters::*real = nullptr;
    uint32_t DrawParameters::*count = nullptr;
};

const MovingField<MandelbrotFields> kMandelbrotFields[] = {
    {"X0", &MandelbrotFields::X0, Motion::ZoomWidth, &DrawParameters::xmin},
    {"X1", &MandelbrotFields::X1, Motion::ZoomWidth, &DrawParameters::xmax},
    {"Y0", &MandelbrotFields::Y0, Motion::ZoomHeight, &DrawParameters::ymin},
    {"Y1", &MandelbrotFields::Y1, Motion::ZoomHeight, &DrawParameters::ymax},
    {"adderEd", &MandelbrotFields::adderEd, Motion::Geometric, nullptr, &DrawParameters::adder}};
const MovingField<JuliaFields> kJuliaFields[] = {
    {"P", &JuliaFields::P, Motion::EqualSteps, &DrawParameters::p},
    {"Q", &JuliaFields::Q, Motion::EqualSteps, &DrawParameters::q},
    {"N", &JuliaFields::N, Motion::Geometric, nullptr, &DrawParameters::n},
    {"Jaddered", &JuliaFields::Jaddered, Motion::Geometric, nullptr, &DrawParameters::adder}};
const MovingField<DragonFields> kDragonFields[] = {
    {"Pd", &DragonFields::Pd, Motion::EqualSteps, &DrawParameters::p},
    {"Qd", &DragonFields::Qd, Motion::EqualSteps, &DrawParameters::q},
    {"Daddered", &DragonFields::Daddered, Motion::Geometric, nullptr, &DrawParameters::adder}};

std::span<const MovingField<MandelbrotFields>> MovingFields(const MandelbrotFields&)
{
    return kMandelbrotFields;
}

std::span<const MovingField<JuliaFields>> MovingFields(const JuliaFields&)
{
    return kJuliaFields;
}

std::span<const MovingField<DragonFields>> MovingFields(const DragonFields&)
{
    return kDragonFields;
}

DrawParameters ValuesOf(const ViewFields& fields)
{
    DrawParameters params;
    ReadViewFields(fields, params);
    return params;
}

// How far along its way, from 0 to 1, an edge of an axis whose size changes by the factor
// exp(logRatio) is at time t: the size changes by the same factor from frame to frame.
// (1 - r^t) / (1 - r), written so that it stays exact as r nears 1 and becomes t there.
double ZoomWeight(double logRatio, double t)
{
    return logRatio == 0.0 ? t : std::expm1(t * logRatio) / std::expm1(logRatio);
}

uint32_t CountAt(uint32_t from, uint32_t to, double t)
{
    const double a = from;
    const double b = to;
    const double value = from == 0 || to == 0 ? a + (b - a) * t : a * std::exp(t * std::log(b / a));
    return uint32_t(std::clamp(std::round(value), std::min(a, b), std::max(a, b)));
}

// The logarithm of the ratio of the sizes from - to of an axis, or the reason why no zoom leads
// from one to the other.
std::variant<double, std::string> LogRatio(double fromLow, double fromHigh, double toLow, double toHigh,
                                           const char* low, const char* high, const char* size)
{
    const double ratio = (toHigh - toLow) / (fromHigh - fromLow);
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
                                                      uint32_t frames)
{
    assert(first.index() == last.index());
    if (frames < 2)
        return "a film needs at least 2 frames, not " + std::to_string(frames);
    FieldPath path(first, last, frames);
    const DrawParameters& from = path.from_;
    const DrawParameters& to = path.to_;
    std::string fault;
    bool zoomsWidth = false;
    bool zoomsHeight = false;
    std::visit(
        [&](const auto& firstFields) {
            const auto& lastFields = std::get<std::decay_t<decltype(firstFields)>>(last);
            for (const auto& field : MovingFields(firstFields)) {
                if (firstFields.*field.text == lastFields.*field.text || field.real == nullptr)
                    continue;
                zoomsWidth |= field.motion == Motion::ZoomWidth;
                zoomsHeight |= field.motion == Motion::ZoomHeight;
                const double a = from.*field.real;
                const double b = to.*field.real;
                if (fault.empty() && !std::isfinite(b - a))
                    fault = std::string("cannot move ") + field.name + " from " + RealText(a) + " to " +
                            RealText(b) + ": a field that moves needs finite numbers not too far apart";
            }
        },
        first);
    if (!fault.empty())
        return fault;

    if (zoomsWidth) {
        const auto logRatio = LogRatio(from.xmin, from.xmax, to.xmin, to.xmax, "X0", "X1", "width");
        if (const auto* reason = std::get_if<std::string>(&logRatio))
            return *reason;
        path.widthLogRatio_ = std::get<double>(logRatio);
    }
    if (zoomsHeight) {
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
    if (index == 0)
        return first_;
    if (index == frames_ - 1)
        return last_;
    const double t = double(index) / double(frames_ - 1);
    ViewFields frame = first_;
    std::visit(
        [&](auto& fields) {
            const auto& lastFields = std::get<std::decay_t<decltype(fields)>>(last_);
            for (const auto& field : MovingFields(fields)) {
                if (fields.*field.text == lastFields.*field.text)
                    continue;
                if (field.count != nullptr) {
                    fields.*field.text = std::to_string(CountAt(from_.*field.count, to_.*field.count, t));
                    continue;
                }
                const double weight = field.motion == Motion::ZoomWidth    ? ZoomWeight(widthLogRatio_, t)
                                      : field.motion == Motion::ZoomHeight ? ZoomWeight(heightLogRatio_, t)
                                                                           : t;
                const double a = from_.*field.real;
                fields.*field.text = RealText(a + (to_.*field.real - a) * weight);
            }
        },
        frame);
    return frame;
}
