// Reading each view's number fields into drawing parameters through its field table, and the fields
// by name.
#include "fractal/fields/field_texts.h"

#include "fractal/fields/field_reading.h"

#include <type_traits>

namespace {

// The field tables drive all the work here: each entry pairs a text member with the parameter it
// fills, and visiting its reading picks the Read overload for a real or a count. A visit on
// ViewFields first fixes the view's type, and with it the table. Reading, listing and setting
// fields therefore follow the same tables, so a field added to one of them is picked up by these
// functions without further code.
double Read(const std::string& text, const RealField& field)
{
    return ReadReal(text, field.fallback);
}

uint32_t Read(const std::string& text, const CountField& field)
{
    return ReadCount(text, field.fallback);
}

// Writes only the parameters that the table names; the others keep what they held, such as n for
// the Mandelbrot fields.
template <typename Fields>
void ReadFields(const Fields& fields, DrawParameters& params)
{
    for (const Field<Fields>& field : FieldTable(fields))
        std::visit([&](const auto& reading) { params.*reading.parameter = Read(fields.*field.text, reading); },
                   field.reading);
}

} // namespace

void ReadMandelbrotFields(const MandelbrotFields& fields, DrawParameters& params)
{
    ReadFields(fields, params);
}

void ReadJuliaFields(const JuliaFields& fields, DrawParameters& params)
{
    ReadFields(fields, params);
}

void ReadDragonFields(const DragonFields& fields, DrawParameters& params)
{
    ReadFields(fields, params);
}

void ReadViewFields(const ViewFields& fields, DrawParameters& params)
{
    std::visit([&](const auto& viewFields) { ReadFields(viewFields, params); }, fields);
}

// The order matters: presets overwrite what the fields set, and the given edges overwrite the
// presets. A Julia view with only X0 = "-1" draws from -1 to the preset's 1.8.
DrawParameters PictureParameters(const ViewFields& fields)
{
    DrawParameters params;
    ReadViewFields(fields, params);
    // The cast relies on the variant's alternatives standing in the order of the View values.
    ApplyPresets(View(fields.index()), params);
    std::visit(
        [&](const auto& viewFields) {
            // An edge with a text that is no number reads as its fallback, the preset's own value.
            // The get cannot fail, as the edge tables hold only real fields; the Mandelbrot table
            // is empty.
            for (const auto& field : EdgeFieldTable(viewFields))
                if (const std::string& text = viewFields.*field.text; !text.empty())
                    params.*std::get<RealField>(field.reading).parameter = Read(text, std::get<RealField>(field.reading));
        },
        fields);
    return params;
}

ViewFields StoredFields(View view)
{
    return WithView(view, [](auto shown) { return ViewFields(FieldsOf<decltype(shown)::value>{}); });
}

// The stored fields serve only to select the view's type; their texts are not used. A 32-bit count
// fits a double exactly, so FallbackText can cast it back without loss.
std::vector<FieldFacts> FieldFactsOf(View view)
{
    return std::visit(
        [](const auto& viewFields) {
            std::vector<FieldFacts> facts;
            ForEachField(viewFields, [&](const auto& field) {
                std::visit(
                    [&](const auto& reading) {
                        const bool real = std::is_same_v<std::decay_t<decltype(reading)>, RealField>;
                        facts.push_back({field.name, real, double(reading.fallback)});
                    },
                    field.reading);
            });
            return facts;
        },
        StoredFields(view));
}

std::string FallbackText(const FieldFacts& field)
{
    return field.real ? RealText(field.fallback) : std::to_string(uint32_t(field.fallback));
}

bool IsNumberOfField(const FieldFacts& field, std::string_view text)
{
    return field.real ? ParseReal(text).has_value() : ParseCount(text).has_value();
}

// Stores the text unchecked; a text that is no number turns into the fallback only when it is
// read. Callers can ask IsNumberOfField first.
bool SetFieldText(ViewFields& fields, std::string_view name, const std::string& text)
{
    return std::visit(
        [&](auto& viewFields) {
            bool found = false;
            ForEachField(viewFields, [&](const auto& field) {
                if (!found && name == field.name) {
                    viewFields.*field.text = text;
                    found = true;
                }
            });
            return found;
        },
        fields);
}

std::vector<std::pair<std::string, std::string>> FieldTexts(const ViewFields& fields)
{
    return std::visit(
        [](const auto& viewFields) {
            std::vector<std::pair<std::string, std::string>> texts;
            for (const auto& field : FieldTable(viewFields))
                texts.emplace_back(field.name, viewFields.*field.text);
            // Empty edges are left out, since an empty text means that the preset holds.
            for (const auto& field : EdgeFieldTable(viewFields))
                if (!(viewFields.*field.text).empty())
                    texts.emplace_back(field.name, viewFields.*field.text);
            return texts;
        },
        fields);
}
