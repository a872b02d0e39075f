// kvirlamo-render: draws one view without a window, exactly as the window would, into a PNG file, draws
// a film, joins parts of a picture drawn apart, serves the explorer, or draws a pyramid of tiles.
#include "renderer/command_line/render_help.h"
#include "renderer/command_line/render_request.h"
#include "renderer/film/film_run.h"
#include "renderer/output/messages.h"
#include "renderer/parts/join_run.h"
#include "renderer/picture/picture_run.h"
#include "renderer/serve/serve_run.h"
#include "renderer/tiles/tiles_run.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int ShowInfo(RenderInfo info)
{
    if (info == RenderInfo::Help)
        std::fputs(RenderHelp().c_str(), stdout);
    else
        std::puts("kvirlamo-render " KVIRLAMO_VERSION);
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
}

} // namespace

int main(int argc, char** argv)
{
    const CommandRequest parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* reason = std::get_if<std::string>(&parsed))
        return Fail(*reason);
    if (const auto* info = std::get_if<RenderInfo>(&parsed))
        return ShowInfo(*info);
    if (const auto* join = std::get_if<JoinRequest>(&parsed))
        return RunJoin(*join);
    if (const auto* serve = std::get_if<ServeRequest>(&parsed))
        return RunServe(*serve, KVIRLAMO_VERSION);
    if (const auto* tiles = std::get_if<TilesRequest>(&parsed))
        return RunTiles(*tiles, KVIRLAMO_VERSION);
    if (const auto* film = std::get_if<FilmRequest>(&parsed))
        return RunFilm(*film, KVIRLAMO_VERSION);
    return RunRender(std::get<PictureRequest>(parsed), KVIRLAMO_VERSION);
}
