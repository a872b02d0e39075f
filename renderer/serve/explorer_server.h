// The explorer's HTTP server: the embedded page, the map's tiles, the Julia and dragon pictures and
// the panel's JSON, over cpp-httplib.
//
// Threads. httplib's pool (kConnectionThreads) runs the handlers; each reads and checks its request
// and, for a picture, waits on the drawing queue, whose own threads draw (drawing_queue.h). Bind and
// Serve run on the thread that owns the server; Stop may come from any thread.
//
// A client that has gone. httplib 0.11.4 does not show a handler its connection, has no
// is_connection_closed, and a content provider's DataSink::is_writable says only that the socket
// takes bytes, which a socket whose peer has closed still does. So a picture whose client has gone
// is still drawn (and kept in the cache, for when the map comes back); the queue's newest-first
// order puts it behind the tiles now in view. Its timeouts: reading a request, writing an answer,
// and an idle kept-alive connection (kClientSeconds each).
#pragma once

#include "renderer/serve/drawing_queue.h"
#include "renderer/serve/serve_request.h"

#include <memory>
#include <optional>
#include <string>

namespace httplib {
class Server;
}

class ExplorerServer {
public:
    // The connections served at once; more wait for one to end.
    static constexpr unsigned kConnectionThreads = 32;
    // The connections that may wait to be taken.
    static constexpr int kBacklog = 128;
    // How long a client may take to send its request or to take the answer, and to keep a
    // connection open between requests.
    static constexpr int kClientSeconds = 5;
    // The most steps that one picture may take: its depth times its pixels.
    static constexpr double kMostSteps = 68719476736.0; // 2^36

    // `software` is what the PNGs record as the renderer's: "kvirlamo-render VERSION".
    ExplorerServer(const ServeRequest& request, const std::string& software);
    ~ExplorerServer();

    // Binds the request's address and port; the port bound, or none when it cannot.
    std::optional<int> Bind();
    // Serves until Stop; false when it could not.
    bool Serve();
    // Stops serving: waiting requests get their answer at once, new connections are not taken.
    void Stop();

    DrawingQueue& Drawings() { return drawings_; }

private:
    void Route();

    const ServeRequest request_;
    DrawingQueue drawings_;
    std::unique_ptr<httplib::Server> server_;
    int listening_ = -1; // the listening socket, once bound
};
