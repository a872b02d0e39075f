// The texts of each view's number fields, their stored defaults, and the one table of each view's
// fields: name, text, parameter, kind, fallback and how the field moves in a film. The Julia views
// have, for the renderer alone, the window's edges as optional fields besides.
#pragma once

#include "fractal/fields/draw_params.h"
#include "fractal/fields/views.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct MandelbrotFields {
    std::string X0 = "-0.745464";
    std::string X1 = "-0.745388";
    std::string Y0 = "0.112967";
    std::string Y1 = "0.113030";
    std::string adderEd = "21042";
};

struct JuliaFields {
    std::string P = "0.318623";
    std::string Q = "0.429799";
    std::string N = "48";
    std::string Jaddered = "01";
    // The renderer's optional window edges: empty, the view's preset.
    std::string X0{}, X1{}, Y0{}, Y1{};
    static constexpr PlaneEdges kPresetEdges = kJuliaPresetEdges;
};

struct DragonFields {
    std::string Pd = "1.646009";
    std::string Qd = "0.967049";
    std::string Daddered = "61699";
    std::string X0{}, X1{}, Y0{}, Y1{}; // as the Julia set's
    static constexpr PlaneEdges kPresetEdges = kDragonPresetEdges;
};

// A real field: the parameter it is read into, and what a text that is no number reads as.
struct RealField {
    double DrawParameters::*parameter;
    double fallback;
};

// A count field (read as an integer, kept as its low 32 bits), likewise.
struct CountField {
    uint32_t DrawParameters::*parameter;
    uint32_t fallback;
};

// How a field moves from a film's first frame to its last.
enum class FieldMotion {
    ZoomWidth,  // an edge of the window's width: the width changes by one ratio from frame to frame
    ZoomHeight, // likewise an edge of its height
    EqualSteps, // a real that moves in equal steps
    Geometric,  // a count that moves geometrically, rounded to whole numbers
};

template <typename Fields>
struct Field {
    const char* name;
    std::string Fields::*text;
    std::variant<RealField, CountField> reading; // its kind, parameter and fallback
    FieldMotion motion;
};

// Each view's fields, in the order in which the window reads them. The fallbacks of the Mandelbrot
// window together show the whole set.
inline constexpr Field<MandelbrotFields> kMandelbrotFieldTable[] = {
    {"X0", &MandelbrotFields::X0, RealField{&DrawParameters::xmin, -2.0}, FieldMotion::ZoomWidth},
    {"X1", &MandelbrotFields::X1, RealField{&DrawParameters::xmax, 1.2}, FieldMotion::ZoomWidth},
    {"Y0", &MandelbrotFields::Y0, RealField{&DrawParameters::ymin, -1.2}, FieldMotion::ZoomHeight},
    {"Y1", &MandelbrotFields::Y1, RealField{&DrawParameters::ymax, 1.2}, FieldMotion::ZoomHeight},
    {"adderEd", &MandelbrotFields::adderEd, CountField{&DrawParameters::adder, 4384}, FieldMotion::Geometric},
};
inline constexpr Field<JuliaFields> kJuliaFieldTable[] = {
    {"P", &JuliaFields::P, RealField{&DrawParameters::p, -1.258842}, FieldMotion::EqualSteps},
    {"Q", &JuliaFields::Q, RealField{&DrawParameters::q, 0.06533}, FieldMotion::EqualSteps},
    {"N", &JuliaFields::N, CountField{&DrawParameters::n, 48}, FieldMotion::Geometric},
    {"Jaddered", &JuliaFields::Jaddered, CountField{&DrawParameters::adder, 1}, FieldMotion::Geometric},
};
inline constexpr Field<DragonFields> kDragonFieldTable[] = {
    {"Pd", &DragonFields::Pd, RealField{&DrawParameters::p, -2.0}, FieldMotion::EqualSteps},
    {"Qd", &DragonFields::Qd, RealField{&DrawParameters::q, 1.2}, FieldMotion::EqualSteps},
    {"Daddered", &DragonFields::Daddered, CountField{&DrawParameters::adder, 4384}, FieldMotion::Geometric},
};

// The Julia views' optional edges, which the window never reads: each, when given (not empty), is
// written over the view's preset, after it; its fallback is the preset's value. The edges move in a
// film as the Mandelbrot window's do.
template <typename Fields>
inline constexpr Field<Fields> kEdgeFieldTable[] = {
    {"X0", &Fields::X0, RealField{&DrawParameters::xmin, Fields::kPresetEdges.xmin}, FieldMotion::ZoomWidth},
    {"X1", &Fields::X1, RealField{&DrawParameters::xmax, Fields::kPresetEdges.xmax}, FieldMotion::ZoomWidth},
    {"Y0", &Fields::Y0, RealField{&DrawParameters::ymin, Fields::kPresetEdges.ymin}, FieldMotion::ZoomHeight},
    {"Y1", &Fields::Y1, RealField{&DrawParameters::ymax, Fields::kPresetEdges.ymax}, FieldMotion::ZoomHeight},
};

inline constexpr std::span<const Field<MandelbrotFields>> EdgeFieldTable(const MandelbrotFields&)
{
    return {};
}
inline constexpr std::span<const Field<JuliaFields>> EdgeFieldTable(const JuliaFields&)
{
    return kEdgeFieldTable<JuliaFields>;
}
inline constexpr std::span<const Field<DragonFields>> EdgeFieldTable(const DragonFields&)
{
    return kEdgeFieldTable<DragonFields>;
}

inline constexpr std::span<const Field<MandelbrotFields>> FieldTable(const MandelbrotFields&)
{
    return kMandelbrotFieldTable;
}
inline constexpr std::span<const Field<JuliaFields>> FieldTable(const JuliaFields&)
{
    return kJuliaFieldTable;
}
inline constexpr std::span<const Field<DragonFields>> FieldTable(const DragonFields&)
{
    return kDragonFieldTable;
}

// Calls f with each of the view's fields: its table's, then its edges.
template <typename Fields, typename F>
void ForEachField(const Fields& fields, F&& f)
{
    for (const Field<Fields>& field : FieldTable(fields))
        f(field);
    for (const Field<Fields>& field : EdgeFieldTable(fields))
        f(field);
}

// Each reads its view's fields in order into the parameters; a text that is not valid takes its fallback.
void ReadMandelbrotFields(const MandelbrotFields& fields, DrawParameters& params);
void ReadJuliaFields(const JuliaFields& fields, DrawParameters& params);
void ReadDragonFields(const DragonFields& fields, DrawParameters& params);

// The fields of any one of the views, in the views' order.
using ViewFields = std::variant<MandelbrotFields, JuliaFields, DragonFields>;

// The fields of the given view.
template <View view>
using FieldsOf = std::variant_alternative_t<static_cast<size_t>(view), ViewFields>;

// Reads the view's fields as its own reading above does.
void ReadViewFields(const ViewFields& fields, DrawParameters& params);

// What the renderer draws with: the fields read as the window reads them, the view's presets, then
// the edges given to a Julia view.
DrawParameters PictureParameters(const ViewFields& fields);

// The fields with the texts the window starts with.
ViewFields StoredFields(View view);

// A field of a view, as a command line names it: its name, kind and fallback. Below, a view's fields
// are its table's followed by its edges.
struct FieldFacts {
    std::string name;
    bool real;       // a real, or a count
    double fallback; // a count's is exact
};

// The view's fields, in the order in which the window reads them.
std::vector<FieldFacts> FieldFactsOf(View view);
// The field's fallback as text ("-2", "4384").
std::string FallbackText(const FieldFacts& field);
// Whether the text is a number of the field's kind (otherwise the window reads the fallback).
bool IsNumberOfField(const FieldFacts& field, std::string_view text);

// Sets a field's text; false when the view has no field of that name.
bool SetFieldText(ViewFields& fields, std::string_view name, const std::string& text);
// Each field's name and text, in the order in which the window reads them; the edges that are given.
std::vector<std::pair<std::string, std::string>> FieldTexts(const ViewFields& fields);
