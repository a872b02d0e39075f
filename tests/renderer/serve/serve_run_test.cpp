// Tests of `kvirlamo-render serve` run as a program: it prints its address once it listens, answers
// there, and SIGINT or SIGTERM stop it at once with exit status 0; a taken port is one error line.
#include "tests/renderer/serve/http_get.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The renderer started with the arguments, its standard output and error on pipes.
struct Started {
    pid_t pid = -1;
    int output = -1;
    int error = -1;
};

Started Start(const std::vector<std::string>& arguments)
{
    int output[2];
    int error[2];
    if (pipe(output) != 0 || pipe(error) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, error[1], 2);
    std::vector<char*> argv{const_cast<char*>(KVIRLAMO_RENDER_PATH)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Started started;
    if (posix_spawn(&started.pid, KVIRLAMO_RENDER_PATH, &actions, nullptr, argv.data(), environ) != 0)
        started.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    close(error[1]);
    started.output = output[0];
    started.error = error[0];
    return started;
}

// What the pipe gives until the text holds a line or the pipe ends; waits at most a minute.
std::string ReadLine(int pipe)
{
    std::string text;
    pollfd readable{pipe, POLLIN, 0};
    char buffer[256];
    while (text.find('\n') == std::string::npos && poll(&readable, 1, 60000) == 1) {
        const ssize_t got = read(pipe, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, size_t(got));
    }
    return text;
}

// The exit status once the process ends, within a minute; -1 (after killing it) when it does not.
int WaitForEnd(pid_t pid)
{
    for (int tries = 0; tries < 6000; ++tries) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

int PortIn(const std::string& line)
{
    std::smatch match;
    if (!std::regex_match(line, match, std::regex(R"(Kvirlamo explorer: http://127\.0\.0\.1:(\d+)/\n)")))
        return 0;
    return std::stoi(match[1]);
}

TEST(ServeRun, PrintsItsAddressServesAndStopsAtOnceOnASignal)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        const Started server = Start({"serve", "--port", "0", "--threads", "1"});
        ASSERT_GT(server.pid, 0);
        const std::string line = ReadLine(server.output);
        const int port = PortIn(line);
        EXPECT_GT(port, 0) << line;
        if (port > 0) {
            EXPECT_EQ(HttpGet(port, "/tile/0/0/0.png").status, 200);
        }
        kill(server.pid, signal);
        EXPECT_EQ(WaitForEnd(server.pid), 0) << strsignal(signal);
        close(server.output);
        close(server.error);
    }
}

TEST(ServeRun, ATakenPortIsOneErrorLine)
{
    const Started first = Start({"serve", "--port", "0", "--threads", "1"});
    ASSERT_GT(first.pid, 0);
    const int port = PortIn(ReadLine(first.output));
    ASSERT_GT(port, 0);
    const Started second = Start({"serve", "--port", std::to_string(port)});
    ASSERT_GT(second.pid, 0);
    const std::string error = ReadLine(second.error);
    EXPECT_EQ(WaitForEnd(second.pid), 2);
    EXPECT_TRUE(error.starts_with("kvirlamo-render: cannot listen on 127.0.0.1 port " + std::to_string(port)))
        << error;
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
    kill(first.pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(first.pid), 0);
    for (const int pipe : {first.output, first.error, second.output, second.error})
        close(pipe);
}

} // namespace
