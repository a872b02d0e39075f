// Tests of the explorer's server on 127.0.0.1: a tile is the renderer's picture of its fields, the
// pictures and the panel's answers, and every bad request gets its 4xx with a one-line reason while
// the server goes on answering.
#include "renderer/serve/explorer_server.h"

#include "renderer/serve/embedded_files.h"
#include "renderer/serve/tile_grid.h"
#include "tests/renderer/serve/http_get.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const std::string kSoftware = "kvirlamo-render test";

// A server on a free port of 127.0.0.1, serving on a thread of its own until the test ends.
class ServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ServeRequest request;
        request.port = 0;
        request.workers.threads = 2;
        server_ = std::make_unique<ExplorerServer>(request, kSoftware);
        const auto port = server_->Bind();
        ASSERT_TRUE(port);
        port_ = *port;
        serving_ = std::jthread([this] { server_->Serve(); });
    }
    void TearDown() override
    {
        server_->Stop();
        serving_ = {};
    }

    std::string PictureOf(const Picture& picture)
    {
        DrawingWorkers workers(1, BestKernel());
        return DrawPicturePng(picture, kSoftware, workers).png;
    }

    std::unique_ptr<ExplorerServer> server_;
    int port_ = 0;
    std::jthread serving_;
};

std::string Header(const HttpAnswer& answer, const std::string& name)
{
    const size_t at = answer.headers.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return "";
    const size_t start = at + name.size() + 4;
    return answer.headers.substr(start, answer.headers.find("\r\n", start) - start);
}

TEST_F(ServerTest, ATileIsTheRenderersPictureOfItsFields)
{
    struct Case {
        std::string target;
        TileAddress tile;
        uint32_t adder;
        std::optional<PaletteChoice> palette{};
    };
    const Case cases[] = {
        {"/tile/0/0/0.png", {0, 0, 0}, 21042},
        {"/tile/3/2/5.png?adderEd=500", {3, 2, 5}, 500},
        {"/tile/45/17592186044416/17592186044415.png", {45, 17592186044416, 17592186044415}, 21042},
        // A palette is part of the picture, and of the key it is kept under.
        {"/tile/3/2/5.png?adderEd=500&palette=fire:9", {3, 2, 5}, 500, PaletteChoice{"fire", 9}},
        {"/tile/3/2/5.png?palette=fire%3A10&adderEd=500", {3, 2, 5}, 500, PaletteChoice{"fire", 10}},
        {"/tile/3/2/5.png?palette=viridis", {3, 2, 5}, 21042, PaletteChoice{"viridis", 64}},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = HttpGet(port_, c.target);
        ASSERT_EQ(answer.status, 200) << c.target << ": " << answer.body;
        EXPECT_EQ(Header(answer, "Content-Type"), "image/png");
        EXPECT_EQ(answer.body,
                  PictureOf({View::Mandelbrot, TileFields(c.tile, c.adder), {kTileSide, kTileSide}, c.palette}))
            << c.target;
    }
}

TEST_F(ServerTest, SaysWhenATileIsOfOneColor)
{
    const HttpAnswer outside = HttpGet(port_, "/tile/3/0/0.png");
    ASSERT_EQ(outside.status, 200);
    EXPECT_NE(Header(outside, "X-Kvirlamo-One-Color").find("outside the set"), std::string::npos) << outside.headers;
    const HttpAnswer edge = HttpGet(port_, "/tile/1/0/0.png");
    ASSERT_EQ(edge.status, 200);
    EXPECT_EQ(Header(edge, "X-Kvirlamo-One-Color"), "");
}

TEST_F(ServerTest, ThePicturesAreTheRenderersOfTheirFields)
{
    JuliaFields julia;
    julia.P = "-0.8";
    julia.Q = "0.156";
    DragonFields dragon;
    dragon.Pd = "1.5";
    dragon.Daddered = "30000";
    JuliaFields zoomed = julia;
    zoomed.X0 = "-0.5";
    zoomed.X1 = "0.5";
    zoomed.Y0 = "-0.25";
    zoomed.Y1 = "0.4166";
    struct Case {
        std::string target;
        Picture picture;
    };
    const Case cases[] = {
        {"/picture/julia.png?P=-0.8&Q=0.156&size=300x200", {View::Julia, julia, {300, 200}}},
        {"/picture/dragon.png?Pd=1.5&Daddered=30000", {View::Dragon, dragon, StoredPictureSize(View::Dragon)}},
        {"/picture/julia.png?P=-0.8&Q=0.156&size=300x200&X0=-0.5&X1=0.5&Y0=-0.25&Y1=0.4166",
         {View::Julia, zoomed, {300, 200}}},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = HttpGet(port_, c.target);
        ASSERT_EQ(answer.status, 200) << c.target << ": " << answer.body;
        EXPECT_EQ(answer.body, PictureOf(c.picture)) << c.target;
    }
}

TEST_F(ServerTest, ServesTheEmbeddedFilesAndThePanelsAnswers)
{
    for (const EmbeddedFile& file : EmbeddedFiles()) {
        const HttpAnswer answer = HttpGet(port_, std::string(file.path));
        EXPECT_EQ(answer.status, 200) << file.path;
        EXPECT_EQ(answer.body, file.bytes) << file.path;
        EXPECT_EQ(Header(answer, "Content-Type"), file.type) << file.path;
    }
    const HttpAnswer window = HttpGet(port_, "/api/window?X0=-0.75&X1=-0.7&Y0=0.1&Y1=0.15&adderEd=300&width=200");
    ASSERT_EQ(window.status, 200) << window.body;
    EXPECT_EQ(Header(window, "Content-Type"), "application/json");
    EXPECT_NE(window.body.find("\"picture\":\"kvirlamo-render mandelbrot X0=-0.75 X1=-0.7 Y0=0.1 Y1=0.15 "
                               "adderEd=300 --size 200x200 -o mandelbrot.png\""),
              std::string::npos)
        << window.body;
    const HttpAnswer point = HttpGet(port_, "/api/point?P=0.25&Q=0");
    ASSERT_EQ(point.status, 200) << point.body;
    // c = 1/4: lambda = 1 + sqrt(0) = 1.
    EXPECT_NE(point.body.find("\"dragon\":{\"fields\":{\"Pd\":\"1\",\"Qd\":\"0\"}"), std::string::npos) << point.body;
}

TEST_F(ServerTest, EveryBadRequestGetsItsRefusalAndTheServerGoesOn)
{
    struct Case {
        std::string method;
        std::string target;
        int status;
    };
    const std::string huge(3000, '1');
    const Case cases[] = {
        {"GET", "/tile/46/0/0.png", 400},                 // past the deepest level
        {"GET", "/tile/2/4/0.png", 400},                  // a tile number out of range
        {"GET", "/tile/2/0/-1.png", 400},                 // a negative one
        {"GET", "/tile/2/99999999999999999999/0.png", 400}, // a huge one
        {"GET", "/tile/x/0/0.png", 400},                  // not a number
        {"GET", "/tile/2/0/0.png?adderEd=abc", 400},      // an adder that is no number
        {"GET", "/tile/2/0/0.png?adderEd=0", 400},        // no adder
        {"GET", "/tile/2/0/0.png?adderEd=1", 400},        // an adder too small for the steps allowed
        {"GET", "/tile/2/0/0.png?color=red", 400},        // an unknown name
        {"GET", "/tile/2/0/0.png?palette=plaid", 400},    // an unknown palette
        {"GET", "/tile/2/0/0.png?palette=fire:0", 400},   // a period out of range
        {"GET", "/picture/julia.png?palette=fire", 400},  // a Julia view has no palette
        {"GET", "/picture/julia.png?X0=abc", 400},        // an edge that is no number
        {"GET", "/tile/2/0/0.png?adderEd", 400},          // a malformed query
        {"GET", "/tile/2/0/0.png?adderEd=%zz", 400},      // a malformed escape
        {"GET", "/tile/2/0/0.png?adderEd=1&adderEd=2", 400},
        {"GET", "/tile/2/0/0.png?adderEd=" + huge, 414},  // a huge query
        {"GET", "/picture/buddhabrot.png", 404},          // an unknown view
        {"GET", "/picture/mandelbrot.png", 404},
        {"GET", "/picture/julia.png?size=2000x10", 400},  // a picture too large
        {"GET", "/picture/julia.png?P=1e400", 400},
        {"GET", "/picture/julia.png?N=4000000000", 400},  // too many steps
        {"GET", "/api/window?X0=1&X1=0&Y0=0&Y1=1", 400},  // a reversed window
        {"GET", "/api/window?X0=nan&X1=0&Y0=0&Y1=1", 400},
        {"GET", "/api/point?P=0.1", 400},                 // a missing field
        {"GET", "/../etc/passwd", 400},                   // a path that leaves the site
        {"GET", "/openseadragon/../../etc/passwd", 400},
        {"GET", "/%2e%2e/etc/passwd", 400},
        {"GET", "/etc/passwd", 404},
        {"GET", "/tile/0/0/0.gif", 404},
        {"POST", "/tile/0/0/0.png", 405},
        {"PUT", "/", 405},
        {"DELETE", "/", 405},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = HttpRequest(port_, c.method, c.target);
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.target.substr(0, 80) << ": " << answer.body;
        EXPECT_FALSE(answer.body.empty()) << c.target.substr(0, 80);
        EXPECT_EQ(answer.body.find('\n'), answer.body.size() - 1) << c.target.substr(0, 80) << ": " << answer.body;
        EXPECT_EQ(HttpGet(port_, "/tile/1/1/1.png").status, 200) << "after " << c.target.substr(0, 80);
    }
}

TEST_F(ServerTest, ASilentClientIsLetGoAndHoldsNoOneUp)
{
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(HttpGet(port_, "/tile/1/0/1.png").status, 200);
    // The server closes the connection after its read timeout; a minute only catches a hang.
    pollfd readable{silent, POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 60000), 1);
    char byte;
    EXPECT_LE(recv(silent, &byte, 1, 0), 0);
    close(silent);
}

} // namespace
