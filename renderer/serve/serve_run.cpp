// Carrying out `kvirlamo-render serve`: the explorer's server until SIGINT or SIGTERM.
//
// Threads. SIGINT and SIGTERM are blocked before any thread starts, so that every thread inherits
// the mask and only the signal thread takes them, with sigwait; it closes the server's socket and
// ends the process at once, without waiting for open connections or for a drawing in progress (the
// server writes no file, so nothing is left half-written). The main thread serves until then.
#include "serve_run.h"

#include "renderer/output/messages.h"
#include "renderer/serve/explorer_server.h"

#include "fractal/kernels/kernel_choice.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace {

sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// The address to open: the bound one, or loopback when the server listens on every address.
std::string OpenAddress(const std::string& bind, int port)
{
    std::string host = bind;
    if (bind == "0.0.0.0" || bind == "::" || bind.empty())
        host = "127.0.0.1";
    else if (bind.find(':') != std::string::npos)
        host = "[" + bind + "]";
    return "http://" + host + ":" + std::to_string(port) + "/";
}

} // namespace

int RunServe(const ServeRequest& request, const std::string& version)
{
    if (request.workers.kernel && !KernelSupported(*request.workers.kernel))
        return Fail("this processor cannot run the kernel '" + std::string(KernelName(*request.workers.kernel)) + "'");
    const sigset_t signals = StopSignals();
    // A shell starts a background job with SIGINT ignored, and an ignored signal never reaches sigwait.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ExplorerServer server(request, "kvirlamo-render " + version);
    const auto port = server.Bind();
    if (!port)
        return Fail("cannot listen on " + request.bind + " port " + std::to_string(request.port) +
                    ": the address is not this machine's, or the port is taken (--port 0 takes any free one)");
    std::jthread stopper([&server, signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        server.Stop();
        std::fflush(stdout);
        std::_Exit(0);
    });
    std::printf("Kvirlamo explorer: %s\n", OpenAddress(request.bind, *port).c_str());
    if (std::fflush(stdout) != 0)
        return Fail("cannot write to standard output");
    if (!server.Serve())
        std::_Exit(Fail("the server stopped: it could not take connections"));
    return 0; // stopped by the signal thread, which ends the process
}
