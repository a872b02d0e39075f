// Tests that a picture drawn in memory for the explorer is byte for byte the file that the renderer
// writes for the same fields and size, text chunks included, in every view.
#include "renderer/serve/picture_png.h"

#include "renderer/picture/picture_run.h"
#include "renderer/serve/tile_grid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

std::string RendererFile(const Picture& picture)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("kvirlamo-picture-png-" + std::to_string(getpid()) + ".png");
    PictureRequest request;
    request.picture = picture;
    request.output = path.string();
    EXPECT_EQ(RunRender(request, "test"), 0);
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::filesystem::remove(path);
    return bytes.str();
}

TEST(PicturePng, IsTheRenderersFileOfTheSamePicture)
{
    const Picture pictures[] = {
        {View::Mandelbrot, TileFields({0, 0, 0}, 21042), {kTileSide, kTileSide}},
        {View::Mandelbrot, TileFields({12, 1797, 1932}, 300), {kTileSide, kTileSide}},
        {View::Julia, JuliaFields{"-0.8", "0.156", "64", "1"}, {300, 200}},
        {View::Dragon, StoredFields(View::Dragon), {120, 120}},
    };
    DrawingWorkers workers(1, BestKernel());
    for (const Picture& picture : pictures) {
        const PicturePng drawn = DrawPicturePng(picture, "kvirlamo-render test", workers);
        EXPECT_EQ(drawn.png, RendererFile(picture)) << PictureCommand(picture);
        EXPECT_FALSE(drawn.oneColor) << PictureCommand(picture);
    }
}

TEST(PicturePng, SaysWhyAPictureIsOfOneColor)
{
    DrawingWorkers workers(1, BestKernel());
    // The top left tile at level 3 lies wholly outside |c| <= 2: every point escapes at once.
    const PicturePng outside =
        DrawPicturePng({View::Mandelbrot, TileFields({3, 0, 0}, 21042), {kTileSide, kTileSide}}, "test", workers);
    ASSERT_TRUE(outside.oneColor);
    EXPECT_NE(outside.oneColor->find("outside the set"), std::string::npos) << *outside.oneColor;
}

TEST(PicturePng, MostStepsIsTheDepthForEveryPixel)
{
    EXPECT_EQ(MostSteps({View::Mandelbrot, TileFields({0, 0, 0}, 16777215 / 100), {10, 20}}), 100.0 * 200);
    EXPECT_EQ(MostSteps({View::Julia, JuliaFields{"0", "0", "48", "2"}, {3, 5}}), 24.0 * 15);
}

} // namespace
