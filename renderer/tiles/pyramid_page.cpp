// The page that opens a pyramid from its own folder, and the viewer beside it.
#include "pyramid_page.h"

#include "renderer/serve/embedded_files.h"
#include "renderer/tiles/tile_layout.h"

#include <cassert>

// The page as written in explorer/pyramid/, built in by cmake/EmbedFiles.cmake.
std::span<const EmbeddedFile> PyramidPageFiles();

namespace {

constexpr std::string_view kViewerFolder = "/openseadragon/";

std::string HtmlEscaped(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

void Replace(std::string& text, std::string_view mark, const std::string& by)
{
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
}

} // namespace

std::vector<PageFile> PyramidPage(const Picture& picture, const std::string& name)
{
    const auto pages = PyramidPageFiles();
    assert(pages.size() == 1);
    std::string page(pages.front().bytes);
    const std::string command = PictureCommand(picture);
    Replace(page, "@TITLE@", HtmlEscaped(command));
    Replace(page, "@COMMAND@", HtmlEscaped(command));
    // JSON of digits and fixed words, which a <script> takes as it is.
    Replace(page, "@TILE_SOURCE@", DziObject(name, picture.size));
    std::vector<PageFile> files{{"index.html", std::move(page)}};
    for (const EmbeddedFile& file : EmbeddedFiles())
        if (file.path.starts_with(kViewerFolder))
            files.push_back({std::string(file.path.substr(1)), std::string(file.bytes)});
    return files;
}
