// kvirlamo-render: draws one view without a window, exactly as the window would, into a PNG file, or
// joins parts of a picture drawn apart.
#include "renderer/command_line/render_request.h"
#include "renderer/parts/join_run.h"
#include "renderer/picture/picture_run.h"

#include "renderer/film/film_run.h"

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
    const auto parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* reason = std::get_if<std::string>(&parsed))
        return Fail(*reason);
    if (const auto* info = std::get_if<RenderInfo>(&parsed))
        return ShowInfo(*info);
    if (const auto* join = std::get_if<JoinRequest>(&parsed))
        return RunJoin(*join);
    const RenderRequest& request = std::get<RenderRequest>(parsed);
    if (request.film)
        return RunFilm(request, KVIRLAMO_VERSION);
    return RunRender(request, KVIRLAMO_VERSION);
}
