// Carrying out `kvirlamo-render tiles`: the pyramid's description and page, then its tiles level by
// level. Each level is the request's picture at that level's size, prepared as the picture command
// prepares it: the whole level's coordinates in doubles, or the deep picture of its window where the
// doubles no longer tell its pixels apart. A row of tiles is drawn a region at a time (tiles side by
// side, a few megabytes of pixels; a deep level's whole rows), cut into its tiles, and these are
// compressed and written while the next region is drawn.
#include "tiles_run.h"

#include "renderer/deep/deep_drawing.h"
#include "renderer/output/messages.h"
#include "renderer/output/output_file.h"
#include "renderer/output/progress_bar.h"
#include "renderer/picture/band_drawing.h"
#include "renderer/picture/picture_record.h"
#include "renderer/png/png_check.h"
#include "renderer/tiles/pyramid_levels.h"
#include "renderer/tiles/pyramid_page.h"
#include "renderer/tiles/tile_layout.h"
#include "renderer/tiles/tile_parts.h"
#include "renderer/tiles/tile_writer.h"

#include "fractal/deep/deep_picture.h"
#include "fractal/deep/deep_window.h"
#include "fractal/engine/drawing_setup.h"
#include "fractal/engine/drawing_workers.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

// The pixels drawn at once, and about as many waiting to be compressed.
constexpr size_t kRegionPixels = size_t(2) << 20;

struct TileToDraw {
    PyramidTile tile;
    PictureCrop crop;
    std::string path;
    std::vector<PngText> texts;
};

// Makes the folder unless it is there; the one-line reason when it cannot.
std::optional<std::string> MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0777) == 0)
        return std::nullopt;
    const int error = errno;
    struct stat status {};
    if (error == EEXIST && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return std::nullopt;
    return "cannot make the folder " + Quoted(path) + ": " + std::strerror(error == EEXIST ? ENOTDIR : error);
}

// Writes the file whole, taking its name only once complete, unless it holds these bytes already (as
// when another part of the pyramid wrote it).
std::optional<std::string> WriteWholeFile(const std::string& path, std::string_view bytes)
{
    std::ifstream existing(path, std::ios::binary);
    if (existing && std::string(std::istreambuf_iterator<char>(existing), {}) == bytes)
        return std::nullopt;
    OutputFile output;
    if (!output.Open(path) || !output.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) ||
        !output.Commit())
        return "cannot write " + Quoted(path) + ": " + output.Error();
    return std::nullopt;
}

// The description and the page, each file's folders made first.
std::optional<std::string> WriteDescriptionAndPage(const std::string& folder, const std::string& name,
                                                   const Picture& picture)
{
    if (auto reason = WriteWholeFile(folder + name + ".dzi", DziText(picture.size)))
        return reason;
    for (const PageFile& file : PyramidPage(picture, name)) {
        for (size_t slash = file.path.find('/'); slash != std::string::npos; slash = file.path.find('/', slash + 1))
            if (auto reason = MakeFolder(folder + file.path.substr(0, slash)))
                return reason;
        if (auto reason = WriteWholeFile(folder + file.path, file.bytes))
            return reason;
    }
    return std::nullopt;
}

// The drawing of the columns from `firstColumn` on and the rows of the crop: the level's own
// coordinates of those columns and rows, so that every pixel is the level's.
DrawingSetup RegionSetup(const DrawingSetup& level, uint32_t firstColumn, uint32_t columns, uint32_t firstRow,
                         uint32_t rows)
{
    return {level.view,
            level.params,
            columns,
            rows,
            level.depth,
            {level.columnX.begin() + firstColumn, level.columnX.begin() + firstColumn + columns},
            {level.rowY.begin() + firstRow, level.rowY.begin() + firstRow + rows}};
}

// A level drawn as the picture command draws the picture of its size: its coordinates in doubles, or
// deep, in whole rows.
struct LevelDrawing {
    std::optional<DrawingSetup> setup;
    std::optional<DeepPicture> deep;
    BandDrawer deepBands;
};

// Draws the tiles of one row of a level, side by side in regions of at most about kRegionPixels
// pixels (a deep level's whole row at once), and hands each tile to the writer. False once the writer
// has failed.
bool DrawRowOfTiles(LevelDrawing& level, uint32_t levelWidth, std::vector<TileToDraw>& tiles, DrawingWorkers& workers,
                    TileWriter& writer, const std::function<void()>& whileWaiting)
{
    std::vector<uint32_t> region;
    for (size_t first = 0; first < tiles.size();) {
        const PictureCrop& start = tiles[first].crop;
        size_t end = first + 1;
        const auto endColumn = [&](size_t tile) { return tiles[tile].crop.x + tiles[tile].crop.width; };
        while (end < tiles.size() && (level.deep || (tiles[end].tile.column == tiles[end - 1].tile.column + 1 &&
                                                     size_t(endColumn(end) - start.x) * start.height <= kRegionPixels)))
            ++end;
        const uint32_t x = level.deep ? 0 : start.x;
        const uint32_t width = level.deep ? levelWidth : endColumn(end - 1) - start.x;
        region.resize(size_t(width) * start.height);
        if (level.deep)
            level.deepBands({start.y, start.height}, region.data());
        else
            DrawBand(RegionSetup(*level.setup, x, width, start.y, start.height), workers, whileWaiting, region.data());
        for (size_t index = first; index < end; ++index) {
            TileToDraw& tile = tiles[index];
            TileImage image{std::move(tile.path), tile.crop.width, tile.crop.height, {}, std::move(tile.texts)};
            image.pixels.reserve(size_t(tile.crop.width) * tile.crop.height);
            for (uint32_t row = 0; row < tile.crop.height; ++row) {
                const auto from = region.begin() + ptrdiff_t(size_t(row) * width + (tile.crop.x - x));
                image.pixels.insert(image.pixels.end(), from, from + tile.crop.width);
            }
            if (!writer.Add(std::move(image)))
                return false;
        }
        first = end;
    }
    return true;
}

} // namespace

int RunTiles(const TilesRequest& request, const std::string& version)
{
    std::optional<DrawingWorkers> workers;
    if (const auto reason = SetUpWorkers(request.workers, workers))
        return Fail(*reason);
    const unsigned threads = workers->Count();

    const PictureSize poster = request.picture.size;
    const std::string name = PyramidName(request.picture.view);
    const std::string folder = request.folder.ends_with('/') ? request.folder : request.folder + "/";
    if (auto reason = MakeFolder(request.folder))
        return Fail(*reason);
    if (auto reason = WriteDescriptionAndPage(folder, name, request.picture))
        return Fail(*reason);
    NoteFallbacks(request.picture.view, request.picture.fields);

    const PartChoice part = request.part.value_or(PartChoice{});
    uint64_t tilesOfPart = 0;
    ForEachTileOfPart(poster, part.index, part.count, [&](const PyramidTile&, const PictureCrop&) { ++tilesOfPart; });

    TileWriter writer(threads, kRegionPixels);
    TerminalProgress progress(tilesOfPart, "tiles");
    uint64_t kept = 0;
    std::chrono::duration<double> drawing{};
    std::optional<std::string> failure;
    // The level being drawn: its picture, its drawing once a tile of it is drawn, and the row of tiles
    // gathered so far.
    std::optional<uint32_t> levelShown;
    Picture level = request.picture;
    std::optional<LevelDrawing> levelDrawing;
    std::vector<TileToDraw> row;
    const auto showProgress = [&] { progress.Show(writer.TilesWritten() + kept); };
    bool notedDeep = false;
    const auto prepareLevel = [&]() -> std::optional<std::string> {
        if (auto reason = MakeFolder(folder + name + "_files"))
            return reason;
        if (auto reason = MakeFolder(folder + name + "_files/" + std::to_string(row.front().tile.level)))
            return reason;
        LevelDrawing& drawing = levelDrawing.emplace();
        const auto deepWindow = DeepWindowOf(level.view, level.fields, level.size);
        if (const auto* reason = std::get_if<std::string>(&deepWindow))
            return *reason;
        if (const auto* window = std::get_if<DeepWindow>(&deepWindow)) {
            drawing.deep.emplace(*window);
            if (!notedDeep)
                NoteDeepDrawing(*drawing.deep); // once, as for the picture: the levels differ in size alone
            notedDeep = true;
            drawing.deepBands = DeepBands(*drawing.deep, threads, showProgress);
        } else {
            drawing.setup = PrepareDrawing(level.view, PictureParameters(level.fields), level.size.width, level.size.height);
        }
        return std::nullopt;
    };
    const auto drawRow = [&] {
        if (row.empty() || failure)
            return;
        if (!levelDrawing && (failure = prepareLevel()))
            return;
        const auto start = std::chrono::steady_clock::now();
        if (!DrawRowOfTiles(*levelDrawing, level.size.width, row, *workers, writer, showProgress))
            failure = writer.Finish();
        drawing += std::chrono::steady_clock::now() - start;
        row.clear();
    };
    ForEachTileOfPart(poster, part.index, part.count, [&](const PyramidTile& tile, const PictureCrop& crop) {
        if (failure)
            return;
        if (!levelShown || *levelShown != tile.level) {
            drawRow();
            levelShown = tile.level;
            level.size = LevelSize(poster, tile.level);
            levelDrawing.reset();
        } else if (!row.empty() && row.back().tile.row != tile.row) {
            drawRow();
        }
        const PictureRecord record{"kvirlamo-render " + version, PictureCommand(level), std::nullopt};
        TileToDraw toDraw{tile, crop, folder + TilePath(name, tile), TextsOf(record)};
        toDraw.texts.push_back(CropChunk(crop));
        if (request.keepExisting &&
            IsCompletePng(toDraw.path, crop.width, crop.height, toDraw.texts, StreamEnd::Whole)) {
            ++kept;
            return;
        }
        row.push_back(std::move(toDraw));
    });
    drawRow();
    if (!failure)
        failure = writer.Finish();
    if (failure)
        return Fail(*failure);
    if (request.reportTime)
        ReportDrawingTime("tiles", drawing, threads);
    if (request.keepExisting)
        Note("drew " + std::to_string(writer.TilesWritten()) + " tiles and kept " + std::to_string(kept) +
             " already complete");
    return 0;
}
