// Each view's fields as the command line names them, their kinds of number and their fallbacks.
#include "view_fields.h"

#include "fractal/fields/draw_params.h"
#include "fractal/fields/field_reading.h"

#include <algorithm>
#include <cassert>
#include <charconv>

namespace {

// A field, its text in the view's fields and the parameter that the window reads it into.
template <typename Fields>
struct Field {
    const char* name;
    std::string Fields::*text;
    // Also tells the field's kind of number: a double parameter means a decimal number, a uint32_t
    // one a count.
    std::variant<double DrawParameters::*, uint32_t DrawParameters::*> parameter;
};

template <typename Fields>
using FieldTable = std::vector<Field<Fields>>;

// The order counts in these three tables: FieldTexts and FieldNames list the fields in it, and
// AdderFieldName takes the last one, so the adder has to stay at the end.
const FieldTable<MandelbrotFields> kMandelbrotFields = {{"X0", &MandelbrotFields::X0, &DrawParameters::xmin},
                                                        {"X1", &MandelbrotFields::X1, &DrawParameters::xmax},
                                                        {"Y0", &MandelbrotFields::Y0, &DrawParameters::ymin},
                                                        {"Y1", &MandelbrotFields::Y1, &DrawParameters::ymax},
                                                        {"adderEd", &MandelbrotFields::adderEd, &DrawParameters::adder}};
const FieldTable<JuliaFields> kJuliaFields = {{"P", &JuliaFields::P, &DrawParameters::p},
                                              {"Q", &JuliaFields::Q, &DrawParameters::q},
                                              {"N", &JuliaFields::N, &DrawParameters::n},
                                              {"Jaddered", &JuliaFields::Jaddered, &DrawParameters::adder}};
// Pd and Qd go into the same parameters p and q as the Julia set's P and Q, so a DrawParameters
// has a meaning only together with its view.
const FieldTable<DragonFields> kDragonFields = {{"Pd", &DragonFields::Pd, &DrawParameters::p},
                                                {"Qd", &DragonFields::Qd, &DrawParameters::q},
                                                {"Daddered", &DragonFields::Daddered, &DrawParameters::adder}};

// The argument serves only to pick the overload by its type, which lets the templates and visitors
// below find their table without a switch. A new kind of fields needs an overload too.
const FieldTable<MandelbrotFields>& TableOf(const MandelbrotFields&)
{
    return kMandelbrotFields;
}

const FieldTable<JuliaFields>& TableOf(const JuliaFields&)
{
    return kJuliaFields;
}

const FieldTable<DragonFields>& TableOf(const DragonFields&)
{
    return kDragonFields;
}

// Whether the field holds a decimal number, and the value, as text, that the field holding `text`
// reads into its parameter, read as the window reads its fields.
template <typename Fields>
std::pair<bool, std::string> ReadAlone(const std::string& name, const std::string& text)
{
    // Starts from the default fields, replaces one text and reads the whole view, so the result
    // comes from the window's own reading and not from a copy of its rules.
    Fields fields;
    const auto& table = TableOf(fields);
    const auto field = std::ranges::find_if(table, [&](const auto& entry) { return name == entry.name; });
    // The name must be in the table, since the search result is used without a test.
    fields.*field->text = text;
    DrawParameters read;
    ReadViewFields(fields, read);
    // `real` points to a pointer to member, hence the two stars: one reaches the member pointer,
    // the other applies it to `read`.
    if (const auto* real = std::get_if<double DrawParameters::*>(&field->parameter))
        return {true, RealText(read.**real)};
    return {false, std::to_string(read.*std::get<uint32_t DrawParameters::*>(field->parameter))};
}

// Calls `visit` with the view's fields, holding their stored texts.
template <typename Visit>
auto WithFieldsOf(View view, Visit visit)
{
    // The view reaches the lambda as a type with a constant `value`, so `visit` is compiled once
    // for each kind of fields and has to return the same type for all.
    return WithView(view, [&](auto shown) { return visit(FieldsOf<decltype(shown)::value>{}); });
}

} // namespace

ViewFields StoredFields(View view)
{
    return WithFieldsOf(view, [](auto fields) { return ViewFields(fields); });
}

std::vector<std::string> FieldNames(View view)
{
    std::vector<std::string> names;
    for (const auto& [name, text] : FieldTexts(StoredFields(view)))
        names.push_back(name);
    return names;
}

// Relies on the adder being the last entry of each table.
std::string AdderFieldName(View view)
{
    return FieldNames(view).back();
}

// Stores the text without checking that it is a number. An unknown name gives false and leaves the
// fields as they were.
bool SetFieldText(ViewFields& fields, const std::string& name, const std::string& text)
{
    return std::visit(
        [&](auto& viewFields) {
            for (const auto& field : TableOf(viewFields))
                if (name == field.name) {
                    viewFields.*field.text = text;
                    return true;
                }
            return false;
        },
        fields);
}

std::vector<std::pair<std::string, std::string>> FieldTexts(const ViewFields& fields)
{
    return std::visit(
        [](const auto& viewFields) {
            std::vector<std::pair<std::string, std::string>> texts;
            for (const auto& field : TableOf(viewFields))
                texts.emplace_back(field.name, viewFields.*field.text);
            return texts;
        },
        fields);
}

std::string RealText(double value)
{
    // Without a precision to_chars writes the shortest text that reads back as the same double,
    // such as "0.1" or "-2". That takes at most 24 characters, so 32 are enough.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    assert(result.ec == std::errc());
    // to_chars adds no terminating zero, so the length has to come from result.ptr.
    return std::string(text, result.ptr);
}

std::string FallbackOf(View view, const std::string& name)
{
    return WithFieldsOf(view, [&](auto fields) { return ReadAlone<decltype(fields)>(name, "").second; });
}

bool IsNumberOfField(View view, const std::string& name, const std::string& text)
{
    // Only the kind of number is wanted here, and it does not depend on the text passed.
    const bool real = WithFieldsOf(view, [&](auto fields) { return ReadAlone<decltype(fields)>(name, "").first; });
    // A text that is no number gives each fallback it is read with.
    if (real)
        return ReadReal(text, 0.0) != 0.0 || ReadReal(text, 1.0) != 1.0;
    // One fallback could not tell a real 0 from a failed reading. "0" reads as 0 both times and
    // differs from the fallback 1, so it passes; "abc" gives 0 and then 1, so it fails both tests.
    return ReadCount(text, 0) != 0 || ReadCount(text, 1) != 1;
}
