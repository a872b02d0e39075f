// The explorer's HTTP server: the embedded page, the map's tiles, the pictures and the panel's JSON.
#include "explorer_server.h"

#include "renderer/serve/embedded_files.h"
#include "renderer/serve/point_answer.h"
#include "renderer/serve/query_reading.h"
#include "renderer/serve/tile_grid.h"
#include "renderer/serve/window_answer.h"

#include "renderer/command_line/option_table.h"
#include "renderer/output/messages.h"

#include "fractal/engine/usable_processors.h"
#include "fractal/fields/field_reading.h"
#include "fractal/palettes/palette.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <sys/socket.h>

namespace {

using namespace std::string_view_literals;

// The largest constant, edge or picture side that the explorer takes.
constexpr double kLargestReal = 1e6;
constexpr uint32_t kLargestPictureSide = 1024;
constexpr uint32_t kMostAdder = UINT32_MAX;

// A request that the server refuses: its status and the one-line reason.
struct Refusal {
    int status;
    std::string reason;
};

void Answer(httplib::Response& response, const Refusal& refusal)
{
    response.status = refusal.status;
    response.set_content(refusal.reason + "\n", "text/plain; charset=utf-8");
}

// The value that a reading gave, or the bad request that it was.
template <typename T>
std::optional<T> Take(std::variant<T, std::string> read, std::optional<Refusal>& refusal)
{
    if (auto* reason = std::get_if<std::string>(&read)) {
        // The first reason is kept when several readings share one refusal. A handler can thus
        // read all its values and check once: an empty result comes only with a refusal set, so
        // past that check each value read may be dereferenced.
        if (!refusal)
            refusal = Refusal{400, std::move(*reason)};
        return std::nullopt;
    }
    return std::get<T>(read);
}

// The result is a view into request.target and must not outlive the request. A target without '?'
// and one that ends in it both give an empty query.
std::string_view QueryOf(const httplib::Request& request)
{
    const size_t mark = request.target.find('?');
    return mark == std::string::npos ? ""sv : std::string_view(request.target).substr(mark + 1);
}

// "WIDTHxHEIGHT" with each side from 1 to kLargestPictureSide.
std::optional<PictureSize> ParsePictureSize(const std::string& text)
{
    // The text is split at the first 'x': "640x480" becomes w = "640" and h = "480", while "1x2x3"
    // leaves "2x3" as the height for ReadWholeText to judge. The keys w and h exist only for that
    // call, and its reasons are dropped because the caller words its own with the whole text.
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    const QueryTexts sides{{"w", text.substr(0, x)}, {"h", text.substr(x + 1)}};
    std::optional<Refusal> refusal;
    const auto width = Take(ReadWholeText(sides, "w", 1, kLargestPictureSide), refusal);
    const auto height = Take(ReadWholeText(sides, "h", 1, kLargestPictureSide), refusal);
    if (!width || !height)
        return std::nullopt;
    return PictureSize{*width, *height};
}

// The Mandelbrot tab's stored adder, the tiles' unless a request gives another.
uint32_t StoredAdder()
{
    return ReadCount(MandelbrotFields{}.adderEd, 0);
}

// The query's palette ("palette=NAME:PERIOD"), none when it names none or names a bad one (the refusal).
std::optional<PaletteChoice> ReadPalette(const QueryTexts& query, std::optional<Refusal>& refusal)
{
    if (!query.contains("palette"))
        return std::nullopt;
    return Take(ParsePaletteChoice(query.at("palette")), refusal);
}

// Refuses a picture that could take more steps than the explorer draws.
std::optional<Refusal> TooDeep(const Picture& picture)
{
    // A picture at exactly the limit is still drawn. The bound is worked out before anything is
    // queued, so a refused picture takes no place in the drawing queue and no drawing thread.
    if (MostSteps(picture) <= ExplorerServer::kMostSteps)
        return std::nullopt;
    return Refusal{400, "this picture may take up to " + RealText(MostSteps(picture)) +
                            " steps, more than the explorer draws (2^36): take a larger adder or a smaller size"};
}

} // namespace

// A thread count of 0 means one drawing thread for each usable processor, and the shift turns
// megabytes into bytes: 64 becomes 67108864. Construction sets up the options and routes but opens
// no port; Bind and then Serve must follow.
ExplorerServer::ExplorerServer(const ServeRequest& request, const std::string& software)
    : request_(request),
      drawings_(request.workers.threads != 0 ? request.workers.threads : UsableProcessors(),
                request.workers.kernel.value_or(BestKernel()), request.cacheMegabytes << 20, software),
      server_(std::make_unique<httplib::Server>())
{
    // httplib takes ownership of the pool. A connection keeps its pool thread even while its
    // request waits in DrawingQueue::Draw, so kConnectionThreads limits how many connections are
    // served at once.
    server_->new_task_queue = [] { return new httplib::ThreadPool(kConnectionThreads); };
    // These limits give a pool thread back when its client falls silent, reads too slowly or keeps
    // one connection open for more than 1000 requests.
    server_->set_read_timeout(kClientSeconds, 0);
    server_->set_write_timeout(kClientSeconds, 0);
    server_->set_keep_alive_timeout(kClientSeconds);
    server_->set_keep_alive_max_count(1000);
    server_->set_payload_max_length(kLongestQuery);
    // httplib's default also sets SO_REUSEPORT, which would let a second server share a taken port.
    server_->set_socket_options([this](int socket) {
        const int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The descriptor is kept because Bind calls listen on it a second time to set its own
        // backlog.
        listening_ = socket;
    });
    Route();
}

ExplorerServer::~ExplorerServer() = default;

std::optional<int> ExplorerServer::Bind()
{
    std::optional<int> port;
    // Port 0 lets the system pick a free port, and the one picked is returned so that the caller
    // can learn it. When binding fails, port stays empty and is returned that way.
    if (request_.port == 0) {
        if (const int any = server_->bind_to_any_port(request_.bind); any > 0)
            port = any;
    } else if (server_->bind_to_port(request_.bind, request_.port)) {
        port = request_.port;
    }
    // httplib listens with a backlog of 5: a page that asks for 20 tiles at once would lose
    // connections, which the client sends again only a second later.
    if (port && listen(listening_, kBacklog) != 0)
        return std::nullopt;
    return port;
}

bool ExplorerServer::Serve()
{
    // This blocks the calling thread until the server stops, so Stop has to come from another
    // thread. Bind must have succeeded before.
    return server_->listen_after_bind();
}

void ExplorerServer::Stop()
{
    // Request threads blocked in Draw are woken first. They get null, answer 503 and go back to
    // the pool, whose threads have to finish before Serve can return.
    drawings_.Stop();
    server_->stop();
}

void ExplorerServer::Route()
{
    using httplib::Request;
    using httplib::Response;
    using Handled = httplib::Server::HandlerResponse;

    server_->set_pre_routing_handler([](const Request& request, Response& response) {
        // This handler runs before any route is matched: Handled ends the request with the answer
        // set here, Unhandled passes it on. HEAD is let through because httplib serves it from the
        // Get routes and leaves out the body.
        if (request.method != "GET" && request.method != "HEAD") {
            Answer(response, {405, "the explorer answers GET alone, not " + request.method});
            response.set_header("Allow", "GET, HEAD");
            return Handled::Handled;
        }
        if (QueryOf(request).size() > kLongestQuery) {
            Answer(response, {414, "the query is longer than " + std::to_string(kLongestQuery) + " bytes"});
            return Handled::Handled;
        }
        const std::string_view path = request.path;
        // httplib has already decoded the path, so dots written as %2e are seen here as dots.
        // "/tile/../x" is refused, and so is any segment that merely starts with two dots, while
        // "/a..b" passes.
        if (path.empty() || path[0] != '/' || path.find("/..") != std::string_view::npos ||
            path.find('\\') != std::string_view::npos) {
            Answer(response, {400, "the path leaves the site"});
            return Handled::Handled;
        }
        return Handled::Unhandled;
    });
    // httplib's own refusals (a malformed request line, an address past its limit) get a reason too.
    server_->set_error_handler([](const Request&, Response& response) {
        // httplib also calls this for error statuses that the handlers set themselves. Without the
        // test, the reason written by Answer would be replaced by the general one.
        if (response.body.empty())
            Answer(response, {response.status, "bad request (" + std::to_string(response.status) + ")"});
    });

    const auto drawPicture = [this](Response& response, const Picture& picture) {
        if (const auto refusal = TooDeep(picture))
            return Answer(response, *refusal);
        // The request's thread waits here until the picture is drawn, found in the cache or turned
        // away.
        const auto drawn = drawings_.Draw(picture);
        if (drawn == nullptr)
            return Answer(response, {503, "the explorer is stopping, or too many pictures wait to be drawn"});
        response.set_content(drawn->png, "image/png");
        // The browser may reuse the picture for 86400 seconds, one day, without asking again.
        // Refusals return earlier and do not get this header.
        response.set_header("Cache-Control", "max-age=86400");
        if (drawn->oneColor)
            response.set_header("X-Kvirlamo-One-Color", *drawn->oneColor);
    };

    server_->Get(R"(/tile/(.*)\.png)", [drawPicture](const Request& request, Response& response) {
        const auto tile = ParseTilePath(request.matches[1].str());
        if (const auto* reason = std::get_if<std::string>(&tile))
            return Answer(response, {400, *reason});
        std::optional<Refusal> refusal;
        constexpr std::array names{"adderEd"sv, "palette"sv};
        const auto query = Take(ReadQuery(QueryOf(request), names), refusal);
        // The query is dereferenced only if it was read. Both values are read before refusal is
        // looked at, so a bad adder is reported ahead of a bad palette, and *adder below is sure
        // to hold a value.
        const auto adder = query ? Take(ReadWholeText(*query, "adderEd", 1, kMostAdder, StoredAdder()), refusal)
                                 : std::nullopt;
        const auto palette = query ? ReadPalette(*query, refusal) : std::nullopt;
        if (refusal)
            return Answer(response, *refusal);
        const MandelbrotFields fields = TileFields(std::get<TileAddress>(tile), *adder);
        drawPicture(response, {View::Mandelbrot, fields, {kTileSide, kTileSide}, palette});
    });

    server_->Get(R"(/picture/(.*)\.png)", [drawPicture](const Request& request, Response& response) {
        const auto view = ViewNamed(request.matches[1].str());
        // The Mandelbrot view is a known name but is served as tiles, so here it gets the same 404
        // as an unknown one.
        if (!view || *view == View::Mandelbrot)
            return Answer(response, {404, "unknown view " + Quoted(request.matches[1].str()) +
                                              ": the pictures are julia and dragon"});
        std::vector<std::string_view> names{"size"};
        // facts stays in a local variable because the loop over the query looks each name up in it
        // again.
        const auto facts = FieldFactsOf(*view);
        for (const FieldFacts& field : facts)
            names.push_back(field.name);
        std::optional<Refusal> refusal;
        const auto query = Take(ReadQuery(QueryOf(request), names), refusal);
        if (refusal)
            return Answer(response, *refusal);
        // The picture starts from the view's stored values, and the query replaces only those it
        // names. No palette is given, unlike for a tile.
        Picture picture{*view, StoredFields(*view), StoredPictureSize(*view)};
        for (const auto& [name, text] : *query) {
            if (name == "size") {
                const auto size = ParsePictureSize(text);
                if (!size)
                    return Answer(response, {400, "size " + Quoted(text) + " is not WIDTHxHEIGHT, sides 1 to " +
                                                      std::to_string(kLargestPictureSide)});
                picture.size = *size;
                continue;
            }
            // The result of find is dereferenced without a test, so ReadQuery must let through
            // only the names collected above. A field added to facts is accepted here without
            // further change.
            const FieldFacts& field = *std::ranges::find(facts, name, &FieldFacts::name);
            // Take is called only for the refusal it may set; the number is thrown away, since
            // SetFieldText below is given the text itself.
            if (field.real)
                Take(ReadRealText(*query, name, kLargestReal), refusal);
            else if (!IsNumberOfField(field, text))
                refusal = Refusal{400, name + " " + Quoted(text) + " is not a whole number"};
            // The check stands before SetFieldText so that a refused text never reaches the
            // fields.
            if (refusal)
                return Answer(response, *refusal);
            SetFieldText(picture.fields, name, text);
        }
        drawPicture(response, picture);
    });

    server_->Get("/api/window", [](const Request& request, Response& response) {
        constexpr std::array names{"X0"sv, "X1"sv, "Y0"sv, "Y1"sv, "adderEd"sv, "width"sv, "palette"sv};
        std::optional<Refusal> refusal;
        const auto query = Take(ReadQuery(QueryOf(request), names), refusal);
        if (refusal)
            return Answer(response, *refusal);
        // The four edges are passed no fallback, while adderEd falls back to StoredAdder and width
        // to kPictureWidth. With several bad values, the first in this order is the one reported.
        const auto X0 = Take(ReadRealText(*query, "X0", kLargestReal), refusal);
        const auto X1 = Take(ReadRealText(*query, "X1", kLargestReal), refusal);
        const auto Y0 = Take(ReadRealText(*query, "Y0", kLargestReal), refusal);
        const auto Y1 = Take(ReadRealText(*query, "Y1", kLargestReal), refusal);
        const auto adder = Take(ReadWholeText(*query, "adderEd", 1, kMostAdder, StoredAdder()), refusal);
        const auto width = Take(ReadWholeText(*query, "width", 1, kLargestSide, kPictureWidth), refusal);
        const auto palette = ReadPalette(*query, refusal);
        if (refusal)
            return Answer(response, *refusal);
        // The negated comparisons refuse equal edges, such as X0 = 1 with X1 = 1, as well as
        // reversed ones. They would also refuse a NaN, for which every such comparison is false.
        if (!(*X0 < *X1) || !(*Y0 < *Y1))
            return Answer(response, {400, "a window has X0 < X1 and Y0 < Y1"});
        // The answer is worked out on the request's own thread; this handler captures nothing and
        // does not go through the drawing queue.
        response.set_content(WindowAnswer({*X0, *X1, *Y0, *Y1}, *adder, *width, palette), "application/json");
    });

    server_->Get("/api/point", [](const Request& request, Response& response) {
        constexpr std::array names{"P"sv, "Q"sv};
        std::optional<Refusal> refusal;
        const auto query = Take(ReadQuery(QueryOf(request), names), refusal);
        if (refusal)
            return Answer(response, *refusal);
        const auto P = Take(ReadRealText(*query, "P", kLargestReal), refusal);
        const auto Q = Take(ReadRealText(*query, "Q", kLargestReal), refusal);
        if (refusal)
            return Answer(response, *refusal);
        response.set_content(PointAnswer({*P, *Q}), "application/json");
    });

    // httplib tries the Get patterns in the order they were added, so this one, which matches
    // everything, has to stay last. It also catches near misses of the routes above:
    // "/api/windows" ends here as a 404.
    server_->Get(".*", [](const Request& request, Response& response) {
        const auto files = EmbeddedFiles();
        // The path must equal a table entry exactly. Only the embedded table is searched, so no
        // path from a request is opened on disk.
        const auto file = std::ranges::find(files, std::string_view(request.path), &EmbeddedFile::path);
        if (file == files.end())
            return Answer(response, {404, "no such page: " + Quoted(request.path)});
        // The size is passed along because a string_view need not end in a zero byte and an
        // embedded file may contain some.
        response.set_content(file->bytes.data(), file->bytes.size(), std::string(file->type));
    });
}
