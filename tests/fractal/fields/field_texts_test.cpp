// Tests of the views' field table: each field by its name reaches its own parameter, with its own kind
// and fallback, and nothing else.
#include "fractal/fields/field_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <tuple>

namespace {

// The tuple holds references, so it must not outlive `params`. It lets one == compare all eight
// parameters.
auto Tied(const DrawParameters& params)
{
    return std::tie(params.xmin, params.xmax, params.ymin, params.ymax, params.p, params.q, params.n, params.adder);
}

// The values differ from each other, from the fallbacks in the table below and from the 7 the test
// writes, so a parameter filled by mistake or left alone shows up.
constexpr DrawParameters kUntouched{-11.0, -12.0, -13.0, -14.0, -15.0, -16.0, 17, 18};

// The view's fields with every text no number, one of them (when named) with `text`.
ViewFields FieldsWith(View view, const std::string& name, const std::string& text)
{
    // With an empty name no field matches, so each one gets "no number" and must fall back.
    ViewFields fields = StoredFields(view);
    for (const auto& [each, stored] : FieldTexts(fields))
        EXPECT_TRUE(SetFieldText(fields, each, each == name ? text : "no number"));
    return fields;
}

// The fallback and the value passed to `set` are doubles for both kinds of field; the setters of
// count fields convert them to uint32_t.
struct FieldCase {
    View view;
    const char* name;
    bool real;
    double fallback;
    void (*set)(DrawParameters& params, double value); // what the field's value is written into
};

// The window's own fields, their kinds and fallbacks, and the parameters they fill.
const FieldCase kFields[] = {
    {View::Mandelbrot, "X0", true, -2.0, [](DrawParameters& p, double v) { p.xmin = v; }},
    {View::Mandelbrot, "X1", true, 1.2, [](DrawParameters& p, double v) { p.xmax = v; }},
    {View::Mandelbrot, "Y0", true, -1.2, [](DrawParameters& p, double v) { p.ymin = v; }},
    {View::Mandelbrot, "Y1", true, 1.2, [](DrawParameters& p, double v) { p.ymax = v; }},
    {View::Mandelbrot, "adderEd", false, 4384, [](DrawParameters& p, double v) { p.adder = uint32_t(v); }},
    {View::Julia, "P", true, -1.258842, [](DrawParameters& p, double v) { p.p = v; }},
    {View::Julia, "Q", true, 0.06533, [](DrawParameters& p, double v) { p.q = v; }},
    {View::Julia, "N", false, 48, [](DrawParameters& p, double v) { p.n = uint32_t(v); }},
    {View::Julia, "Jaddered", false, 1, [](DrawParameters& p, double v) { p.adder = uint32_t(v); }},
    {View::Dragon, "Pd", true, -2.0, [](DrawParameters& p, double v) { p.p = v; }},
    {View::Dragon, "Qd", true, 1.2, [](DrawParameters& p, double v) { p.q = v; }},
    {View::Dragon, "Daddered", false, 4384, [](DrawParameters& p, double v) { p.adder = uint32_t(v); }},
};

TEST(FieldTable, EachFieldFillsItsOwnParameterAndFallsBackToItsOwnFallback)
{
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(std::string(ViewName(c.view)) + " " + c.name);
        // Parameters that no field of this view fills must keep their kUntouched values, such as n
        // = 17 for the dragon.
        DrawParameters fallbacks = kUntouched;
        ReadViewFields(FieldsWith(c.view, "", ""), fallbacks);
        DrawParameters read = kUntouched;
        ReadViewFields(FieldsWith(c.view, c.name, "7"), read);
        // Only the named field may differ from the fallbacks. For "X1" that means xmin -2, xmax 7,
        // ymin -1.2, ymax 1.2 and adder 4384, with p, q and n still untouched.
        DrawParameters expected = fallbacks;
        c.set(expected, 7);
        EXPECT_EQ(Tied(read), Tied(expected));
        // Rebuilds the fallbacks from the table alone, so that `fallbacks`, used as the base
        // above, is itself checked against known numbers.
        DrawParameters withFallback = kUntouched;
        for (const FieldCase& other : kFields)
            if (other.view == c.view)
                other.set(withFallback, other.fallback);
        EXPECT_EQ(Tied(fallbacks), Tied(withFallback));

        const auto facts = FieldFactsOf(c.view);
        // The name is wrapped in a string so that characters are compared and not addresses.
        const auto field = std::ranges::find(facts, std::string(c.name), &FieldFacts::name);
        // Ends the test here if the name is missing, since the lines below dereference the
        // iterator.
        ASSERT_NE(field, facts.end());
        EXPECT_EQ(field->real, c.real);
        // Only a real field accepts a fraction; "7" suits both kinds.
        EXPECT_EQ(IsNumberOfField(*field, "1.5"), c.real);
        EXPECT_TRUE(IsNumberOfField(*field, "7"));
        EXPECT_FALSE(IsNumberOfField(*field, "abc"));
    }
}

TEST(FieldTable, NamesTheFieldsInTheWindowsOrderAndShowsFallbacksAsText)
{
    std::vector<std::string> names;
    std::vector<std::string> fallbacks;
    for (const FieldFacts& field : FieldFactsOf(View::Mandelbrot)) {
        names.push_back(field.name);
        fallbacks.push_back(FallbackText(field));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"X0", "X1", "Y0", "Y1", "adderEd"}));
    EXPECT_EQ(fallbacks, (std::vector<std::string>{"-2", "1.2", "-1.2", "1.2", "4384"}));
    // "adderEd" is a field of the Mandelbrot view, so the dragon view must refuse it and keep its
    // texts as they were.
    ViewFields fields = StoredFields(View::Dragon);
    EXPECT_FALSE(SetFieldText(fields, "adderEd", "1"));
    EXPECT_EQ(FieldTexts(fields), FieldTexts(StoredFields(View::Dragon)));
}

TEST(EdgeFields, AGivenEdgeOfAJuliaViewGoesOverItsPresetAndOnlyGivenOnesAreListed)
{
    struct Case {
        View view;
        PlaneEdges preset;
    };
    // Both views run through the same steps, each against its own preset edges.
    for (const Case& c : {Case{View::Julia, kJuliaPresetEdges}, Case{View::Dragon, kDragonPresetEdges}}) {
        ViewFields fields = StoredFields(c.view);
        // Kept from before an edge is given, as the start of the list expected further down.
        const auto stored = FieldTexts(fields);
        // No edge is given yet, so all four come from the preset.
        DrawParameters params = PictureParameters(fields);
        EXPECT_EQ(params.xmin, c.preset.xmin);
        EXPECT_EQ(params.xmax, c.preset.xmax);
        EXPECT_EQ(params.ymin, c.preset.ymin);
        EXPECT_EQ(params.ymax, c.preset.ymax);

        ASSERT_TRUE(SetFieldText(fields, "X1", "0.25"));
        ASSERT_TRUE(SetFieldText(fields, "Y0", "no number"));
        params = PictureParameters(fields);
        EXPECT_EQ(params.xmin, c.preset.xmin);
        EXPECT_EQ(params.xmax, 0.25);
        EXPECT_EQ(params.ymin, c.preset.ymin); // a text that is no number falls back to the preset
        EXPECT_EQ(params.ymax, c.preset.ymax);
        // Given edges follow the view's own fields, here X1 and then Y0. Y0 is listed with its
        // text although that text is no number, while X0 and Y1, never given, do not appear.
        auto texts = stored;
        texts.emplace_back("X1", "0.25");
        texts.emplace_back("Y0", "no number");
        EXPECT_EQ(FieldTexts(fields), texts);

        // The window's own reading never sees the edges.
        DrawParameters window;
        // Takes the two steps separately: had the reading or the presets let the given X1 through,
        // xmax would be 0.25.
        ReadViewFields(fields, window);
        ApplyPresets(c.view, window);
        EXPECT_EQ(window.xmax, c.preset.xmax);
    }
    // In this view X0 is an ordinary field, so xmin comes from its stored text, which differs from
    // its fallback of -2.
    ViewFields mandelbrot = StoredFields(View::Mandelbrot);
    EXPECT_EQ(PictureParameters(mandelbrot).xmin, -0.745464);
}

} // namespace
