// Tests of reading the renderer's command line: each field to its own parameter, fields that are no
// number, sizes, parts, threads, options given as --name=value, repeated options and fields, films, and
// the hints a newcomer's mistakes get.
#include "renderer/command_line/render_request.h"

#include "renderer/command_line/render_help.h"

#include "fractal/fields/draw_params.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

// Parses the arguments and returns the request of the wanted kind. A refusal or another kind is
// recorded as a failure without ending the test, and a default request is returned so that the
// caller can go on; Request must therefore be default constructible.
template <typename Request>
Request Parsed(const Arguments& arguments)
{
    const auto parsed = ParseCommandLine(arguments);
    if (const auto* reason = std::get_if<std::string>(&parsed))
        ADD_FAILURE() << *reason;
    const auto* request = std::get_if<Request>(&parsed);
    // A refusal gets here as well, so it reports two failures, the first with the parser's reason.
    if (request == nullptr)
        ADD_FAILURE() << "another request than asked for";
    return request ? *request : Request{};
}

PictureRequest Render(const Arguments& arguments)
{
    return Parsed<PictureRequest>(arguments);
}

// Gives the parser's reason, or "(accepted)" for a request of whatever kind, help included. None
// of the texts searched for below occurs in "(accepted)", so a case that is wrongly accepted fails
// and prints that word.
std::string Reason(const Arguments& arguments)
{
    const auto parsed = ParseCommandLine(arguments);
    const auto* reason = std::get_if<std::string>(&parsed);
    return reason ? *reason : "(accepted)";
}

// The tuple holds references into params, not copies. It has to be compared in the same expression
// that made params; kept in a variable after a temporary such as Read's result is gone, it would
// dangle.
auto Tied(const DrawParameters& params)
{
    return std::tie(params.xmin, params.xmax, params.ymin, params.ymax, params.p, params.q, params.n, params.adder);
}

DrawParameters Read(const ViewFields& fields)
{
    // Each parameter starts with a value of its own, so one that the view's fields leave alone
    // keeps it, and a stray write to it shows in the comparison.
    DrawParameters params{-1.0, -2.0, -3.0, -4.0, -5.0, -6.0, 77, 88};
    ReadViewFields(fields, params);
    return params;
}

// A text that every field reads as 7, unlike any stored text.
const std::string kSeven = "7";

// The view's stored fields with one field's text made kSeven, as the window's own field would hold it.
template <typename Fields>
ViewFields WithSeven(std::string Fields::*field)
{
    Fields fields;
    // The member pointer settles both which view's fields are built and which of them changes; the
    // return wraps them in the ViewFields variant.
    fields.*field = kSeven;
    return fields;
}

// Each field given on the command line reaches the parameter that the window's field of that name
// fills, and no other.
TEST(RenderRequest, EachFieldReachesItsOwnParameter)
{
    struct FieldCase {
        const char* view;
        const char* field;
        ViewFields inWindow;
    };
    const FieldCase cases[] = {
        {"mandelbrot", "X0", WithSeven(&MandelbrotFields::X0)},
        {"mandelbrot", "X1", WithSeven(&MandelbrotFields::X1)},
        {"mandelbrot", "Y0", WithSeven(&MandelbrotFields::Y0)},
        {"mandelbrot", "Y1", WithSeven(&MandelbrotFields::Y1)},
        {"mandelbrot", "adderEd", WithSeven(&MandelbrotFields::adderEd)},
        {"julia", "P", WithSeven(&JuliaFields::P)},
        {"julia", "Q", WithSeven(&JuliaFields::Q)},
        {"julia", "N", WithSeven(&JuliaFields::N)},
        {"julia", "Jaddered", WithSeven(&JuliaFields::Jaddered)},
        {"dragon", "Pd", WithSeven(&DragonFields::Pd)},
        {"dragon", "Qd", WithSeven(&DragonFields::Qd)},
        {"dragon", "Daddered", WithSeven(&DragonFields::Daddered)},
    };
    // Both sides start from the view's stored fields, so a text that lands in the wrong parameter
    // makes two of them differ: the one that should have become 7 and the one that did.
    for (const FieldCase& c : cases) {
        // The trace names the view and field also for failures recorded inside Parsed, whose own
        // messages do not know the case.
        SCOPED_TRACE(std::string(c.view) + " " + c.field);
        const PictureRequest request =
            Render({c.view, std::string(c.field) + "=" + kSeven, "--size", "10x10", "-o", "out.png"});
        EXPECT_EQ(Tied(Read(request.picture.fields)), Tied(Read(c.inWindow)));
    }
}

// A text that is no number is refused, naming the field and its text, unless the window's reading is
// asked for; a number is a number even where it equals the fallback.
TEST(RenderRequest, RefusesAFieldThatIsNoNumberUnlessAskedToReadItAsTheWindowDoes)
{
    // The decimal mark is a point, so "-2,5" is refused, and a whole-number field refuses a
    // fraction. "$30" and " 0x1", with its leading blank, do count as numbers. The texts given to
    // --to are held to the same rule as the fields themselves.
    const struct {
        Arguments arguments;
        const char* said; // "" when accepted
    } cases[] = {
        {{"mandelbrot", "X0=-2,5"}, "X0 '-2,5' is no number; write a decimal number"},
        {{"mandelbrot", "Y1=abc"}, "(as 1.2)"},
        {{"julia", "N=1.5"}, "N '1.5' is no number; write a whole number"},
        {{"dragon", "Daddered="}, "Daddered '' is no number"},
        {{"julia", "--frames", "3", "--to", "P=x"}, "P 'x' is no number"},
        {{"mandelbrot", "X0=-2"}, ""},
        {{"julia", "N=$30", "Jaddered= 0x1"}, ""},
        {{"mandelbrot", "X0=-2,5", "--window-fallbacks"}, ""},
        {{"julia", "--frames", "3", "--to", "P=x", "--window-fallbacks"}, ""},
    };
    for (const auto& [arguments, said] : cases) {
        Arguments withOutput = arguments;
        // The name holds %d because some cases are films; a single picture accepts such a name
        // too, so one output serves the whole table.
        withOutput.insert(withOutput.end(), {"-o", "f-%d.png"});
        const std::string reason = Reason(withOutput);
        // Accepted cases need their own comparison: searching for an empty text succeeds in every
        // reason, so a refusal would go unnoticed.
        if (std::string(said).empty())
            EXPECT_EQ(reason, "(accepted)") << arguments[1];
        else
            EXPECT_NE(reason.find(said), std::string::npos) << reason;
    }
}

TEST(RenderRequest, AWidthAloneKeepsTheMandelbrotPixelsSquareAndTheJuliaViewsProportions)
{
    // For X0=-2 to 1.2 and Y0=-1.2 to 1.2, a width of 97 gives 97 * 2.4 / 3.2 = 72.75, so 73 rows,
    // and swapping the X edges changes nothing. A Mandelbrot height is held between 1 and 1000000:
    // 10 * 1e-9 becomes 1, and 10 * 1000 / 0.001 becomes 1000000. Julia scales its stored 600x789,
    // so 1200 gives 1578. Without --size the Mandelbrot picture is 500x608, not the 414 rows that
    // --size 500 gives.
    const struct {
        Arguments arguments;
        uint32_t width, height;
    } cases[] = {
        // round(W * (Y1 - Y0) / (X1 - X0)): the stored window is 0.000076 wide and 0.000063 high.
        {{"mandelbrot", "--size", "500"}, 500, 414},
        {{"mandelbrot", "--size", "4000"}, 4000, 3316},
        {{"mandelbrot", "X0=-2", "X1=1.2", "Y0=-1.2", "Y1=1.2", "--size", "97"}, 97, 73},
        {{"mandelbrot", "X0=1.2", "X1=-2", "Y0=-1.2", "Y1=1.2", "--size", "97"}, 97, 73}, // mirrored
        {{"mandelbrot", "X0=0", "X1=1", "Y0=0", "Y1=1e-9", "--size", "10"}, 10, 1},
        {{"mandelbrot", "X0=0", "X1=0.001", "Y0=0", "Y1=1000", "--size", "10"}, 10, 1000000},
        {{"julia", "--size", "1200"}, 1200, 1578},
        {{"julia", "--size", "1"}, 1, 1},
        {{"dragon", "--size", "777"}, 777, 777},
        {{"dragon", "--size=20x10"}, 20, 10},
        {{"mandelbrot", "--size", "1000000x1000000"}, 1000000, 1000000},
        {{"mandelbrot"}, 500, 608},
    };
    for (const auto& [arguments, width, height] : cases) {
        Arguments withOutput = arguments;
        withOutput.insert(withOutput.end(), {"-o", "m.png"});
        const PictureRequest request = Render(withOutput);
        EXPECT_EQ(request.picture.size.width, width) << withOutput.back();
        EXPECT_EQ(request.picture.size.height, height) << arguments.back();
    }
}

// No side is ever 0: a picture with no rows or columns would draw nothing for ever.
TEST(RenderRequest, RefusesASizeOutsideOneToTheLargestSide)
{
    // Julia at 900000 wide would need 900000 * 789 / 600 = 1183500 rows and is refused, whereas a
    // Mandelbrot height is cut to the limit. A window without width gives no proportions to work a
    // height from, so a width alone is refused there as well.
    const struct {
        Arguments arguments;
        const char* said;
    } cases[] = {
        {{"julia", "--size", "10x0"}, "is not WIDTH or WIDTHxHEIGHT with sides from 1 to 1000000"},
        {{"julia", "--size", "0x10"}, "is not WIDTH or WIDTHxHEIGHT"},
        {{"julia", "--size", "0"}, "is not WIDTH or WIDTHxHEIGHT"},
        {{"julia", "--size", "10x0", "--frames", "3", "--to", "P=1"}, "is not WIDTH or WIDTHxHEIGHT"},
        {{"mandelbrot", "--size", "1000001"}, "1000000"},
        {{"julia", "--size", "900000"}, "is not WIDTH"}, // its height would pass the limit
        {{"mandelbrot", "X0=1", "X1=1", "--size", "300"}, "the window, 0 wide and 6.3"},
        {{"mandelbrot", "X0=1", "X1=1", "Y0=0", "Y1=0", "--size", "300"}, "0 wide and 0 high, has none"},
    };
    for (const auto& [arguments, said] : cases) {
        Arguments withOutput = arguments;
        withOutput.insert(withOutput.end(), {"-o", "f-%d.png"});
        EXPECT_NE(Reason(withOutput).find(said), std::string::npos) << Reason(withOutput);
    }
}

TEST(RenderRequest, ReadsPartsThreadsAndOptionsGivenWithAnEqualsSign)
{
    // A field may follow the options, and options with and without the equals sign may be mixed.
    // The field's text is kept as typed, not turned into a number.
    const PictureRequest request =
        Render({"julia", "--part=3/8", "--threads=3", "--kernel=scalar", "--time", "-o", "-", "N=$40"});
    ASSERT_TRUE(request.part);
    EXPECT_EQ(request.part->index, 3u);
    EXPECT_EQ(request.part->count, 8u);
    EXPECT_EQ(request.workers.threads, 3u);
    EXPECT_EQ(request.workers.kernel, Kernel::Scalar);
    EXPECT_TRUE(request.reportTime);
    EXPECT_EQ(request.output, "-");
    EXPECT_EQ(std::get<JuliaFields>(request.picture.fields).N, "$40");
    // Only the field with a dollar sign is quoted, since a shell would otherwise expand the $4 in
    // it. The size is written out though none was given.
    EXPECT_EQ(PictureCommand(request.picture), "julia P=0.318623 Q=0.429799 'N=$40' Jaddered=01 --size 600x789");

    // Parts count from 0, so 8/8 is one past the last. The stored Julia picture has 789 rows and
    // cannot be cut into more parts than that: 0/790 is refused, while 788/789 below is the last
    // part allowed.
    for (const char* part : {"8/8", "0/0", "1", "a/b", "-1/2", "0/790", "1/2/3"})
        EXPECT_NE(Reason({"julia", "--part", part, "-o", "j.png"}).find("is not K/N"), std::string::npos) << part;
    EXPECT_EQ(Render({"julia", "--part", "788/789", "-o", "j.png"}).part->index, 788u);
    for (const char* threads : {"0", "1025", "two", ""})
        EXPECT_NE(Reason({"julia", "--threads", threads, "-o", "j.png"}).find("threads"), std::string::npos) << threads;
}

// --to may be repeated, once for each field that moves, unlike the options that are refused when
// given twice. In --to=N=96 the option's value is all that follows the first equals sign, so the
// field text keeps its own.
TEST(RenderRequest, ReadsAFilm)
{
    const FilmRequest film =
        Parsed<FilmRequest>({"julia", "P=1", "--frames", "4", "--to", "P=2", "--to=N=96", "--only", "1-2",
                             "--keep-existing", "--threads", "2", "-o", "f-%d.png"});
    EXPECT_EQ(film.frames, 4u);
    // The first frame is a whole picture request with output, threads and keepExisting; the last
    // one is fields alone, as the rest is shared by the film.
    EXPECT_EQ(std::get<JuliaFields>(film.first.picture.fields).P, "1");
    EXPECT_EQ(std::get<JuliaFields>(film.last).P, "2");
    EXPECT_EQ(std::get<JuliaFields>(film.last).N, "96");
    ASSERT_TRUE(film.only);
    EXPECT_EQ(film.only->first, 1u);
    EXPECT_EQ(film.only->last, 2u);
    EXPECT_TRUE(film.first.keepExisting);
    EXPECT_EQ(film.first.workers.threads, 2u);
    EXPECT_EQ(film.first.output, "f-%d.png");
    EXPECT_FALSE(film.first.part);
    // Listing the frames writes no picture, so this film is accepted without -o.
    EXPECT_TRUE(Parsed<FilmRequest>({"julia", "--frames", "4", "--to", "P=2", "--list-frames"}).listFrames);
}

// --center and --width make the Mandelbrot window's edges exactly in decimal, the height from the
// picture's proportions; a film's last frame takes them where --to does not move them.
TEST(RenderRequest, ACentreAndAWidthMakeTheEdgesExactly)
{
    // The edges are compared as texts, in the order X0, X1, Y0, Y1. Compared as doubles, the two X
    // edges of the 1e-40 window would be equal and any loss of digits would be missed.
    const auto edges = [](const ViewFields& fields) {
        const auto& window = std::get<MandelbrotFields>(fields);
        return std::vector<std::string>{window.X0, window.X1, window.Y0, window.Y1};
    };
    using Edges = std::vector<std::string>;
    // The height is 3 * 100 / 200 = 1.5, so the edges lie 1.5 either side of -0.75 and 0.75 either
    // side of 0.1.
    EXPECT_EQ(edges(Render({"mandelbrot", "--center", "-0.75,0.1", "--width", "3", "--size", "200x100", "-o", "m.png"})
                        .picture.fields),
              (Edges{"-2.25", "0.75", "-0.65", "0.85"}));
    // Far past the doubles, digit for digit; the width alone takes the stored picture's proportions.
    const std::string x = "-1.40115518909205060052354909663";
    // Here the window follows from the picture and not the other way round: --size 500 stands for
    // 500x608, so the height is 1.216e-40 and the Y edges are half of that from 0.
    EXPECT_EQ(edges(Render({"mandelbrot", "--center=" + x + ",0", "--width=1e-40", "--size", "500", "-o", "m.png"})
                        .picture.fields),
              (Edges{"-1.40115518909205060052354909663000000000005", "-1.40115518909205060052354909662999999999995",
                     "-6.08e-41", "6.08e-41"}));
    // A height with no short decimal is rounded to a millionth of a row.
    EXPECT_EQ(edges(Render({"mandelbrot", "--center", "0,0", "--width", "1", "--size", "3x1", "-o", "m.png"})
                        .picture.fields),
              (Edges{"-0.5", "0.5", "-0.16666665", "0.16666665"}));
    // The first window is 3 wide and 3 * 20 / 30 = 2 high. --to then replaces X0 in the last frame
    // alone; the Y edges are not worked out anew for the narrower window.
    const FilmRequest film = Parsed<FilmRequest>({"mandelbrot", "--center", "-0.75,0", "--width", "3", "--size", "30x20",
                                                  "--frames", "3", "--to", "X0=-1", "-o", "f-%d.png"});
    EXPECT_EQ(edges(film.first.picture.fields), (Edges{"-2.25", "0.75", "-1", "1"}));
    EXPECT_EQ(edges(film.last), (Edges{"-1", "0.75", "-1", "1"}));

    // The centre and the width need each other and exclude edges given as fields, since both would
    // set the same four texts. A width is judged by its value, so "0.0" is refused like a negative
    // one.
    const struct {
        Arguments arguments;
        const char* said;
    } faults[] = {
        {{"mandelbrot", "--center", "0,0", "-o", "m.png"}, "--center needs --width too"},
        {{"mandelbrot", "--width", "1", "-o", "m.png"}, "--width needs --center too"},
        {{"mandelbrot", "--center", "0;0", "--width", "1", "-o", "m.png"}, "is not X,Y"},
        {{"mandelbrot", "--center", "0,i", "--width", "1", "-o", "m.png"}, "is not X,Y"},
        {{"mandelbrot", "--center", "0,0", "--width", "-1", "-o", "m.png"}, "is not a decimal number above 0"},
        {{"mandelbrot", "--center", "0,0", "--width", "0.0", "-o", "m.png"}, "is not a decimal number above 0"},
        {{"mandelbrot", "X1=1", "--center", "0,0", "--width", "1", "-o", "m.png"}, "not both ('X1=1')"},
        {{"julia", "--center", "0,0", "--width", "1", "-o", "j.png"}, "the julia view has none"},
    };
    for (const auto& [arguments, said] : faults)
        EXPECT_NE(Reason(arguments).find(said), std::string::npos) << Reason(arguments);
}

TEST(RenderRequest, KeepsExistingPartsOrFramesOnlyWrittenToFiles)
{
    // Keeping existing files makes sense for work that is split into several files, so it needs
    // --part or --frames, and it is refused with -o - because standard output leaves no file to
    // find again.
    EXPECT_TRUE(Render({"julia", "--part", "1/2", "--keep-existing", "-o", "j.png"}).keepExisting);
    EXPECT_FALSE(Render({"julia", "--part", "1/2", "-o", "j.png"}).keepExisting);
    EXPECT_NE(Reason({"julia", "--keep-existing", "-o", "j.png"})
                  .find("--keep-existing works only with --part K/N or --frames N"),
              std::string::npos);
    EXPECT_NE(Reason({"julia", "--part", "1/2", "--keep-existing", "-o", "-"}).find("-o - writes none"),
              std::string::npos);
}

TEST(RenderRequest, ReadsAJoinOfParts)
{
    // The parts stay in the order they were typed, p1 before p0, and -o with its value may stand
    // between them.
    const JoinRequest join = Parsed<JoinRequest>({"join", "p1.png", "-o", "poster.png", "p0.png"});
    EXPECT_EQ(join.output, "poster.png");
    EXPECT_EQ(join.parts, (std::vector<std::string>{"p1.png", "p0.png"}));
    EXPECT_NE(Reason({"join", "-o", "poster.png"}).find("no parts"), std::string::npos);
    EXPECT_NE(Reason({"join", "p0.png"}).find("no output"), std::string::npos);
    // An option that pictures take is refused by name and is not mistaken for a part's file name.
    EXPECT_NE(Reason({"join", "--size", "4", "-o", "x.png", "p0.png"})
                  .find("join takes -o FILE and the parts, not --size"),
              std::string::npos);
}

// A pyramid takes a picture's fields and options, -o its folder, and --part counted in its tiles.
TEST(RenderRequest, ReadsAPyramidOfTiles)
{
    // The width 300 gives 300 * 789 / 600 = 394.5, so 395 rows. That pyramid has 13 tiles, which
    // makes 12/13 the last part and 0/14 below one too many; a plain picture of this height is cut
    // by rows instead.
    const TilesRequest tiles = Parsed<TilesRequest>({"tiles", "julia", "N=96", "--size", "300", "--part", "12/13",
                                                     "--keep-existing", "--threads", "2", "--time", "-o", "map"});
    EXPECT_EQ(PictureCommand(tiles.picture), "julia P=0.318623 Q=0.429799 N=96 Jaddered=01 --size 300x395");
    EXPECT_EQ(tiles.folder, "map");
    ASSERT_TRUE(tiles.part);
    EXPECT_EQ(tiles.part->index, 12u);
    EXPECT_EQ(tiles.part->count, 13u);
    EXPECT_TRUE(tiles.keepExisting);
    EXPECT_TRUE(tiles.reportTime);
    EXPECT_EQ(tiles.workers.threads, 2u);
    EXPECT_NE(Reason({"tiles", "julia", "--size", "300", "--part", "0/14", "-o", "map"})
                  .find("N from 1 to the pyramid's tiles (13)"),
              std::string::npos);
    // A tiles request shares the picture's options but not those of a film, and as its output is a
    // folder, it cannot go to standard output.
    EXPECT_NE(Reason({"tiles", "julia", "--only", "1-2", "-o", "map"}).find("tiles does not take --only"),
              std::string::npos);
    EXPECT_NE(Reason({"tiles", "julia", "-o", "-"}).find("tiles writes a folder"), std::string::npos);
}

// Help and version only for an argument of their own, never for an option's value.
TEST(RenderRequest, ShowsHelpOnlyWhenAnArgumentOfItsOwnAsksForIt)
{
    // Help wins over other faults on the line: the size "x" and the unknown option --colour would
    // each be refused without it.
    for (const Arguments& arguments :
         {Arguments{"--help"}, Arguments{"-h"}, Arguments{"dragon", "--size", "x", "--help"},
          Arguments{"mandelbrot", "--colour", "-h", "-o", "m.png"}})
        EXPECT_TRUE(std::holds_alternative<RenderInfo>(ParseCommandLine(arguments))) << arguments.back();
    EXPECT_EQ(std::get<RenderInfo>(ParseCommandLine({"join", "--version"})), RenderInfo::Version);
    // Right after an option that takes a value, --help is that value, and it is then refused as an
    // output name; the kernel name in the next check is treated alike.
    EXPECT_NE(Reason({"mandelbrot", "-o", "--help"}).find("-o '--help'"), std::string::npos);
    EXPECT_NE(Reason({"mandelbrot", "--kernel", "--version", "-o", "m.png"}).find("unknown kernel '--version'"),
              std::string::npos);
}

TEST(RenderRequest, TellsANewcomerWhatWentWrongAndWhatToWrite)
{
    // Each case holds one mistake and a piece of the answer, mostly the part that says what to
    // write instead. Field names are case-sensitive, so x0 is unknown. --size=4 and --size 5 count
    // as the same option given twice. The range 7-3 is reported as reversed although 7 also lies
    // past the film's 3 frames.
    const struct {
        Arguments arguments;
        const char* said;
    } cases[] = {
        {{"mandelbrot", "x0=-2", "-o", "m.png"}, "no field 'x0'; its fields are X0, X1, Y0, Y1, adderEd"},
        {{"julia", "adderEd=1", "-o", "j.png"}, "its fields are P, Q, N, Jaddered, X0, X1, Y0, Y1"},
        {{"mandelbrot", "X0", "-2", "-o", "m.png"}, "write 'X0=TEXT' instead of 'X0'"},
        {{"mandelbrot", "minus2", "-o", "m.png"}, "a field is given as FIELD=TEXT, such as X0=-0.745464"},
        {{"mandelbrot", "-o", "a.png", "-o", "b.png"}, "-o is given more than once"},
        {{"mandelbrot", "--size=4", "--size", "5", "-o", "a.png"}, "--size is given more than once"},
        {{"mandelbrot", "X0=1", "X0=2", "-o", "a.png"}, "the field X0 is given more than once"},
        {{"mandelbrot", "--time=yes", "-o", "a.png"}, "--time takes no value"},
        {{"mandelbrot", "--colour", "-o", "a.png"}, "unknown option '--colour'"},
        {{"mandelbrot", "--size", "12y", "-o", "a.png"}, "is not WIDTH or WIDTHxHEIGHT"},
        {{"mandelbrot", "-o"}, "-o needs a value"},
        {{"buddhabrot", "-o", "a.png"}, "unknown view 'buddhabrot': choose mandelbrot, julia or dragon, or join, serve or tiles"},
        {{"mandelbrot", "--kernel", "sse9", "-o", "a.png"}, "unknown kernel 'sse9': choose scalar, sse2,"},
        {{"mandelbrot", "-o", "a.jpg"}, "-o 'a.jpg': the renderer writes PNG"},
        {{"mandelbrot", "-o", "png"}, "the renderer writes PNG"},
        {{"join", "-o", "whole", "p0.png"}, "the renderer writes PNG"},
        {{"julia", "--frames", "3", "--to", "P=1", "-o", "f-%d.gif"}, "the renderer writes PNG"},
        {{"julia", "--frames", "10", "-o", "f-%d.png"}, "--frames 10 without --to"},
        {{"julia", "--frames", "3", "--to", "P=1", "--only", "7-3", "-o", "f-%d.png"},
         "--only '7-3' is reversed: the first frame comes first, as in 3-7"},
        {{"julia", "--frames", "3", "--to", "P=1", "--only", "7", "-o", "f-%d.png"}, "is not FIRST-LAST"},
        {{"julia", "--to", "P=1", "-o", "f.png"}, "--to works only with --frames N"},
        {{"julia", "--part", "0/2", "--frames", "3", "--to", "P=1", "-o", "f.png"},
         "--part and --frames do not go together"},
    };
    for (const auto& [arguments, said] : cases)
        EXPECT_NE(Reason(arguments).find(said), std::string::npos) << Reason(arguments);
    // The ending is compared without regard to case, and "-" and /dev/null are accepted though
    // neither ends in .png.
    for (const char* name : {"m.PNG", "m.Png", "-", "/dev/null"})
        EXPECT_EQ(Reason({"mandelbrot", "-o", name}), "(accepted)") << name;
}

TEST(RenderRequest, TheHelpSaysWhatTheFieldsMeanAndWhatTheyFallBackTo)
{
    // Each phrase is searched for as it stands, blanks included, so a line break put inside one of
    // them in the help fails this test just as a changed word or fallback value does.
    const std::string help = RenderHelp();
    for (const char* said : {"left and right edges", "Y1 is the top row", "16777215 / adder", "colour step",
                             "X0=-2 X1=1.2 Y0=-1.2 Y1=1.2 adderEd=4384", "P=-1.258842 Q=0.06533 N=48 Jaddered=1",
                             "Pd=-2 Qd=1.2 Daddered=4384", "--part K/N", "--threads N", "join -o FILE PART",
                             "--size WIDTH[xHEIGHT]", "1000000", "--window-fallbacks",
                             "scalar, sse2, avx2, avx512, neon"})
        EXPECT_NE(help.find(said), std::string::npos) << said;
}

} // namespace
