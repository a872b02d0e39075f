// Tests of reading the renderer's command line: each field to its own parameter, the size's limits,
// and the error line for each wrong argument.
#include "tools/render_request.h"

#include "fractal/fields/draw_params.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace {

std::variant<RenderRequest, RenderInfo, std::string> Parse(std::vector<std::string> arguments)
{
    arguments.insert(arguments.end(), {"-o", "out.png"});
    return ParseRenderRequest(arguments);
}

auto Tied(const DrawParameters& params)
{
    return std::tie(params.xmin, params.xmax, params.ymin, params.ymax, params.p, params.q, params.n, params.adder);
}

// What DrawParams holds after `read`, from the same start each time.
DrawParameters ParamsAfter(const std::function<void()>& read)
{
    DrawParams = DrawParameters{-1.0, -2.0, -3.0, -4.0, -5.0, -6.0, 77, 88};
    read();
    return DrawParams;
}

// A text that every field reads as 7, unlike any stored text.
const std::string kSeven = "7";

// Reads the view's stored fields into DrawParams as the window does, with one field's text made kSeven.
template <typename Fields>
std::function<void()> ReadWithSeven(std::string Fields::*field, void (*read)(const Fields&))
{
    return [field, read] {
        Fields fields;
        fields.*field = kSeven;
        read(fields);
    };
}

// Each field given on the command line reaches the parameter that the window's field of that name
// fills, and no other.
TEST(RenderRequest, EachFieldReachesItsOwnParameter)
{
    struct FieldCase {
        const char* view;
        const char* field;
        std::function<void()> readInWindow;
    };
    const FieldCase cases[] = {
        {"mandelbrot", "X0", ReadWithSeven(&MandelbrotFields::X0, ReadMandelbrotFields)},
        {"mandelbrot", "X1", ReadWithSeven(&MandelbrotFields::X1, ReadMandelbrotFields)},
        {"mandelbrot", "Y0", ReadWithSeven(&MandelbrotFields::Y0, ReadMandelbrotFields)},
        {"mandelbrot", "Y1", ReadWithSeven(&MandelbrotFields::Y1, ReadMandelbrotFields)},
        {"mandelbrot", "adderEd", ReadWithSeven(&MandelbrotFields::adderEd, ReadMandelbrotFields)},
        {"julia", "P", ReadWithSeven(&JuliaFields::P, ReadJuliaFields)},
        {"julia", "Q", ReadWithSeven(&JuliaFields::Q, ReadJuliaFields)},
        {"julia", "N", ReadWithSeven(&JuliaFields::N, ReadJuliaFields)},
        {"julia", "Jaddered", ReadWithSeven(&JuliaFields::Jaddered, ReadJuliaFields)},
        {"dragon", "Pd", ReadWithSeven(&DragonFields::Pd, ReadDragonFields)},
        {"dragon", "Qd", ReadWithSeven(&DragonFields::Qd, ReadDragonFields)},
        {"dragon", "Daddered", ReadWithSeven(&DragonFields::Daddered, ReadDragonFields)},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + c.field);
        const auto parsed = Parse({c.view, std::string(c.field) + "=" + kSeven});
        ASSERT_TRUE(std::holds_alternative<RenderRequest>(parsed));
        const DrawParameters fromCommandLine = ParamsAfter([&] { ReadRequestFields(std::get<RenderRequest>(parsed)); });
        const DrawParameters fromWindow = ParamsAfter(c.readInWindow);
        EXPECT_EQ(Tied(fromCommandLine), Tied(fromWindow));
    }
}

// Each side may be from 1 to 16384 pixels.
TEST(RenderRequest, TakesSidesUpToTheLargestAndNoLarger)
{
    struct SizeCase {
        const char* text;
        uint32_t width; // 0: the size is refused
        uint32_t height;
    };
    const SizeCase cases[] = {
        {"16384x16384", 16384, 16384}, {"1x1", 1, 1},   {"16385x1", 0, 0}, {"1x16385", 0, 0},
        {"0x1", 0, 0},                 {"1x0", 0, 0},   {"-1x5", 0, 0},    {"4294967297x1", 0, 0},
        {"5x5x5", 0, 0},               {" 5x5", 0, 0},  {"5x5 ", 0, 0},    {"x", 0, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Parse({"julia", "--size", c.text});
        if (c.width == 0) {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
            EXPECT_EQ(std::get<std::string>(parsed),
                      "size '" + std::string(c.text) + "' is not WIDTHxHEIGHT with sides from 1 to 16384");
        } else {
            ASSERT_TRUE(std::holds_alternative<RenderRequest>(parsed));
            EXPECT_EQ(std::get<RenderRequest>(parsed).size.width, c.width);
            EXPECT_EQ(std::get<RenderRequest>(parsed).size.height, c.height);
        }
    }
}

// Each wrong command line gives its own reason, naming what is wrong.
TEST(RenderRequest, NamesWhatIsWrong)
{
    const std::string usage = kRenderUsage;
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "no view given; " + usage},
        {{"mandelbrot"}, "no output file given; " + usage},
        {{"mandelbrot", "-o"}, "-o needs a value; " + usage},
        {{"mandelbrot", "-o", "x.png", "--size"}, "--size needs a value; " + usage},
        {{"mandelbrot", "-o", "x.png", "--kernel"}, "--kernel needs a value; " + usage},
        {{"fern", "-o", "x.png"}, "unknown view 'fern': choose mandelbrot, julia or dragon"},
        {{"julia", "X0=1", "-o", "x.png"}, "the julia view has no field 'X0'"},
        {{"dragon", "P=1", "-o", "x.png"}, "the dragon view has no field 'P'"},
        {{"dragon", "pd=1", "-o", "x.png"}, "the dragon view has no field 'pd'"},
        {{"dragon", "-Pd=1", "-o", "x.png"}, "unknown argument '-Pd=1'; " + usage},
        {{"dragon", "--kernel", "sse9", "-o", "x.png"},
         "unknown kernel 'sse9': choose scalar, baseline, sse2, avx2, avx512 or neon"},
    };
    for (const auto& [arguments, reason] : cases) {
        const auto parsed = ParseRenderRequest(arguments);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << reason;
        EXPECT_EQ(std::get<std::string>(parsed), reason);
    }
}

TEST(RenderRequest, ReadsItsOptions)
{
    const auto parsed = ParseRenderRequest({"dragon", "--time", "--kernel", "scalar", "-o", "-", "Qd=2"});
    ASSERT_TRUE(std::holds_alternative<RenderRequest>(parsed));
    const RenderRequest& request = std::get<RenderRequest>(parsed);
    EXPECT_EQ(request.view, View::Dragon);
    EXPECT_TRUE(request.reportTime);
    EXPECT_EQ(request.kernel, Kernel::Scalar);
    EXPECT_EQ(request.output, "-");
    EXPECT_EQ(request.size.width, 600u);
    EXPECT_EQ(request.size.height, 600u);
    EXPECT_EQ(std::get<DragonFields>(request.fields).Qd, "2");
    const auto help = ParseRenderRequest({"julia", "--help", "-o"});
    ASSERT_TRUE(std::holds_alternative<RenderInfo>(help));
    EXPECT_EQ(std::get<RenderInfo>(help), RenderInfo::Help);
}

// A long text is quoted by its two ends, never cut inside a UTF-8 character.
TEST(RenderRequest, QuotesALongTextByItsEnds)
{
    EXPECT_EQ(Quoted("short"), "'short'");
    EXPECT_EQ(Quoted(std::string(64, 'a')), "'" + std::string(64, 'a') + "'");
    EXPECT_EQ(Quoted(std::string(65, 'a')), "'" + std::string(30, 'a') + "..." + std::string(30, 'a') + "'");
    // "ä" is two bytes; the 30th and 31st bytes of this text are one character, kept whole or dropped.
    const std::string text = std::string(29, 'a') + "\xC3\xA4" + std::string(40, 'b') + "\xC3\xA4" + std::string(29, 'c');
    EXPECT_EQ(Quoted(text), "'" + std::string(29, 'a') + "...\xC3\xA4" + std::string(29, 'c') + "'");
}

} // namespace
