// Tests of reading the renderer's command line: each field to its own parameter, sizes, parts, threads, options given as --name=value,
// repeated options and fields, and the hints a newcomer's mistakes get.
#include "renderer/command_line/render_request.h"

#include "fractal/fields/draw_params.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

RenderRequest Render(const Arguments& arguments)
{
    const auto parsed = ParseCommandLine(arguments);
    if (const auto* reason = std::get_if<std::string>(&parsed))
        ADD_FAILURE() << *reason;
    const auto* request = std::get_if<RenderRequest>(&parsed);
    return request ? *request : RenderRequest{};
}

std::string Reason(const Arguments& arguments)
{
    const auto parsed = ParseCommandLine(arguments);
    const auto* reason = std::get_if<std::string>(&parsed);
    return reason ? *reason : "(accepted)";
}

auto Tied(const DrawParameters& params)
{
    return std::tie(params.xmin, params.xmax, params.ymin, params.ymax, params.p, params.q, params.n, params.adder);
}

// The parameters after `read`, from the same start each time.
DrawParameters ParamsAfter(const std::function<void(DrawParameters&)>& read)
{
    DrawParameters params{-1.0, -2.0, -3.0, -4.0, -5.0, -6.0, 77, 88};
    read(params);
    return params;
}

// A text that every field reads as 7, unlike any stored text.
const std::string kSeven = "7";

// Reads the view's stored fields as the window does, with one field's text made kSeven.
template <typename Fields>
std::function<void(DrawParameters&)> ReadWithSeven(std::string Fields::*field,
                                                   void (*read)(const Fields&, DrawParameters&))
{
    return [field, read](DrawParameters& params) {
        Fields fields;
        fields.*field = kSeven;
        read(fields, params);
    };
}

// Each field given on the command line reaches the parameter that the window's field of that name
// fills, and no other.
TEST(RenderRequest, EachFieldReachesItsOwnParameter)
{
    struct FieldCase {
        const char* view;
        const char* field;
        std::function<void(DrawParameters&)> readInWindow;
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
        const RenderRequest request = Render({c.view, std::string(c.field) + "=" + kSeven, "-o", "out.png"});
        const DrawParameters fromCommandLine =
            ParamsAfter([&](DrawParameters& params) { ReadViewFields(request.fields, params); });
        const DrawParameters fromWindow = ParamsAfter(c.readInWindow);
        EXPECT_EQ(Tied(fromCommandLine), Tied(fromWindow));
    }
}

TEST(RenderRequest, AWidthAloneTakesTheHeightInTheStoredPicturesProportions)
{
    const struct {
        Arguments arguments;
        uint32_t width, height;
    } cases[] = {
        {{"mandelbrot", "--size", "4000", "-o", "m.png"}, 4000, 4864},
        {{"mandelbrot", "--size", "3000", "-o", "m.png"}, 3000, 3648},
        {{"julia", "--size", "1200", "-o", "j.png"}, 1200, 1578},
        {{"julia", "--size", "1", "-o", "j.png"}, 1, 1},
        {{"dragon", "--size", "777", "-o", "d.png"}, 777, 777},
        {{"dragon", "--size=20x10", "-o", "d.png"}, 20, 10},
        {{"mandelbrot", "--size", "1000000x1000000", "-o", "m.png"}, 1000000, 1000000},
        {{"mandelbrot", "-o", "m.png"}, 500, 608},
    };
    for (const auto& [arguments, width, height] : cases) {
        const RenderRequest request = Render(arguments);
        EXPECT_EQ(request.size.width, width) << arguments[2];
        EXPECT_EQ(request.size.height, height) << arguments[2];
    }
    EXPECT_NE(Reason({"mandelbrot", "--size", "1000001", "-o", "m.png"}).find("1000000"), std::string::npos);
    EXPECT_NE(Reason({"mandelbrot", "--size", "900000", "-o", "m.png"}), "(accepted)") << "a height past the limit";
}

TEST(RenderRequest, ReadsPartsThreadsAndOptionsGivenWithAnEqualsSign)
{
    const RenderRequest request =
        Render({"julia", "--part=3/8", "--threads=3", "--kernel=scalar", "--time", "-o", "-", "N=$40"});
    ASSERT_TRUE(request.part);
    EXPECT_EQ(request.part->index, 3u);
    EXPECT_EQ(request.part->count, 8u);
    EXPECT_EQ(request.threads, 3u);
    EXPECT_EQ(request.kernel, Kernel::Scalar);
    EXPECT_TRUE(request.reportTime);
    EXPECT_EQ(request.output, "-");
    EXPECT_EQ(std::get<JuliaFields>(request.fields).N, "$40");
    EXPECT_EQ(PictureCommand(request), "julia P=0.318623 Q=0.429799 'N=$40' Jaddered=01 --size 600x789");

    for (const char* part : {"8/8", "0/0", "1", "a/b", "-1/2", "0/790", "1/2/3"})
        EXPECT_NE(Reason({"julia", "--part", part, "-o", "j.png"}).find("is not K/N"), std::string::npos) << part;
    EXPECT_EQ(Render({"julia", "--part", "788/789", "-o", "j.png"}).part->index, 788u);
    for (const char* threads : {"0", "1025", "two", ""})
        EXPECT_NE(Reason({"julia", "--threads", threads, "-o", "j.png"}).find("threads"), std::string::npos) << threads;
}

TEST(RenderRequest, KeepsExistingPartsOrFramesOnlyWrittenToFiles)
{
    EXPECT_TRUE(Render({"julia", "--part", "1/2", "--keep-existing", "-o", "j.png"}).keepExisting);
    EXPECT_FALSE(Render({"julia", "--part", "1/2", "-o", "j.png"}).keepExisting);
    for (const Arguments& arguments : {Arguments{"julia", "--keep-existing", "-o", "j.png"},
                                       Arguments{"julia", "--part", "1/2", "--keep-existing", "-o", "-"}})
        EXPECT_NE(Reason(arguments).find("--keep-existing keeps part or frame files"), std::string::npos)
            << arguments.back();
}

TEST(RenderRequest, ReadsAJoinOfParts)
{
    const auto parsed = ParseCommandLine({"join", "p1.png", "-o", "poster.png", "p0.png"});
    const auto* join = std::get_if<JoinRequest>(&parsed);
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->output, "poster.png");
    EXPECT_EQ(join->parts, (std::vector<std::string>{"p1.png", "p0.png"}));
    EXPECT_NE(Reason({"join", "-o", "poster.png"}).find("no parts"), std::string::npos);
    EXPECT_NE(Reason({"join", "p0.png"}).find("no output"), std::string::npos);
    EXPECT_NE(Reason({"join", "--size", "4", "-o", "x.png", "p0.png"}).find("unknown option '--size'"),
              std::string::npos);
}

TEST(RenderRequest, TellsANewcomerWhatWentWrongAndWhatToWrite)
{
    const struct {
        Arguments arguments;
        const char* said;
    } cases[] = {
        {{"mandelbrot", "x0=-2", "-o", "m.png"}, "no field 'x0'; its fields are X0, X1, Y0, Y1, adderEd"},
        {{"julia", "X0=1", "-o", "j.png"}, "its fields are P, Q, N, Jaddered"},
        {{"mandelbrot", "X0", "-2", "-o", "m.png"}, "write 'X0=TEXT' instead of 'X0'"},
        {{"mandelbrot", "minus2", "-o", "m.png"}, "a field is given as FIELD=TEXT, such as X0=-0.745464"},
        {{"mandelbrot", "-o", "a.png", "-o", "b.png"}, "-o is given more than once"},
        {{"mandelbrot", "--size=4", "--size", "5", "-o", "a.png"}, "--size is given more than once"},
        {{"mandelbrot", "X0=1", "X0=2", "-o", "a.png"}, "the field X0 is given more than once"},
        {{"mandelbrot", "--time=yes", "-o", "a.png"}, "--time takes no value"},
        {{"mandelbrot", "--colour", "-o", "a.png"}, "unknown option '--colour'"},
        {{"mandelbrot", "--size", "12y", "-o", "a.png"}, "is not WIDTH or WIDTHxHEIGHT"},
        {{"mandelbrot", "-o"}, "-o needs a value"},
        {{"buddhabrot", "-o", "a.png"}, "unknown view 'buddhabrot'"},
    };
    for (const auto& [arguments, said] : cases)
        EXPECT_NE(Reason(arguments).find(said), std::string::npos) << Reason(arguments);
}

TEST(RenderRequest, TheHelpSaysWhatTheFieldsMeanAndWhatTheyFallBackTo)
{
    const std::string help = RenderHelp();
    for (const char* said : {"left and right edges", "Y1 is the top row", "16777215 / adder", "colour step",
                             "X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 adderEd=4384", "P=-1.258842 Q=0.06533 N=48 Jaddered=1",
                             "Pd=-2 Qd=1.2 Daddered=4384", "--part K/N", "--threads N", "join -o FILE PART",
                             "--size WIDTH[xHEIGHT]", "1000000"})
        EXPECT_NE(help.find(said), std::string::npos) << said;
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
