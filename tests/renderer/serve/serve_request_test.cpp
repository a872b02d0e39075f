// Tests of reading `kvirlamo-render serve` and its options from the command line.
#include "renderer/serve/serve_request.h"

#include "renderer/command_line/render_request.h"

#include <gtest/gtest.h>

namespace {

TEST(ServeRequest, ReadsTheServersOptions)
{
    // std::get throws when the parser answers with a refusal text instead of a ServeRequest, so a
    // refused command line fails the test here.
    const auto defaults = std::get<ServeRequest>(ParseCommandLine({"serve"}));
    EXPECT_EQ(defaults.bind, "127.0.0.1");
    EXPECT_EQ(defaults.port, 8765);
    EXPECT_EQ(defaults.cacheMegabytes, 256u);
    EXPECT_EQ(defaults.workers.threads, 0u);

    // Covers both ways to give a value, joined by '=' and as the next argument. Every value
    // differs from its default, so an option that was read but not stored would show.
    const auto given = std::get<ServeRequest>(ParseCommandLine(
        {"serve", "--port", "0", "--bind=0.0.0.0", "--cache-mb", "16", "--threads", "3", "--kernel", "scalar"}));
    EXPECT_EQ(given.bind, "0.0.0.0");
    EXPECT_EQ(given.port, 0);
    EXPECT_EQ(given.cacheMegabytes, 16u);
    EXPECT_EQ(given.workers.threads, 3u);
    EXPECT_EQ(given.workers.kernel, Kernel::Scalar);
}

TEST(ServeRequest, RefusesWhatServeDoesNotTake)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;
    };
    // Each line has a single fault, so its reason is the only one due: 65536 is one past the last
    // port, an empty --bind is a value given and not a missing one, and both repeated ports are
    // valid by themselves. The last line is a picture command that --port alone spoils.
    const Case cases[] = {
        {{"serve", "--port", "65536"}, "--port '65536' is not a port from 0 to 65535 (0 takes any free one)"},
        {{"serve", "--port", "-1"}, "--port '-1' is not a port from 0 to 65535 (0 takes any free one)"},
        {{"serve", "--cache-mb", "lots"}, "--cache-mb 'lots' is not a number of megabytes from 0 to 1048576"},
        {{"serve", "--bind", ""}, "--bind '' is not an address"},
        {{"serve", "--size", "100"}, "serve does not take --size; kvirlamo-render --help lists its options"},
        {{"serve", "-o", "x.png"}, "serve does not take -o; kvirlamo-render --help lists its options"},
        {{"serve", "X0=1"}, "serve takes options alone, not 'X0=1'"},
        {{"serve", "--port", "1", "--port", "2"}, "--port is given more than once"},
        {{"mandelbrot", "--port", "1", "-o", "m.png"}, "--port works only with serve"},
    };
    for (const Case& c : cases) {
        const CommandRequest parsed = ParseCommandLine(c.arguments);
        // Stops before std::get below could throw on a command line that was accepted. The reason
        // is compared whole, so any rewording of a message must be made in the table too.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.reason;
        EXPECT_EQ(std::get<std::string>(parsed), c.reason);
    }
}

} // namespace
