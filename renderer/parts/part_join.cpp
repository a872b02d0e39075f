// Joining the parts of a picture into the whole picture without compressing anything again.
//
// Every part's zlib stream ends with a sync flush and an empty final block (00 00 FF FF 03 00), then
// its Adler-32. The whole picture's stream is one zlib header, each part's deflate blocks without
// its header and, but for the last part, without its final empty block, then the Adler-32 combined
// from the parts'. Each row's filter byte is 0 (none), so that no row depends on the one above it,
// and a part's blocks refer back to nothing before their start.
//
// Threads. The calling thread reads the parts' starts, then copies their blocks into the sink, part
// after part. Meanwhile a few threads check the parts' image data through, inflating it, each part on
// one thread; the calling thread waits for them all before it writes the Adler-32 and the file's end,
// and reports the first fault in the picture's order.
#include "part_join.h"

#include "renderer/output/messages.h"
#include "renderer/picture/picture_record.h"
#include "renderer/png/png_check.h"

#include "fractal/engine/usable_processors.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <span>
#include <thread>

namespace {

// One part as its chunks before the image data say.
struct PartFile {
    PngStart png;
    std::string software;
    std::string picture;
    PicturePart part;

    const std::string& Path() const { return png.path; }
};

// Reads the part's chunks up to its image data.
PartFile ReadPartStart(const std::string& path)
{
    PartFile part;
    part.png = ReadPngStart(path);
    std::optional<PicturePart> partChunk;
    for (const PngText& text : part.png.texts) {
        if (text.keyword == kSoftwareKeyword)
            part.software = text.text;
        else if (text.keyword == kPictureKeyword)
            part.picture = text.text;
        else if (text.keyword == kPartKeyword && !(partChunk = ParsePartText(text.text)))
            throw PngFault::OfFile(path, "is not a part of a picture: its part chunk reads " + Quoted(text.text));
    }
    if (!partChunk || part.picture.empty())
        throw PngFault::OfFile(path, "is not a part of a picture: it has no " + std::string(kPartKeyword) + " chunk");
    if (partChunk->rows.count != part.png.height ||
        partChunk->rows != PartRows(partChunk->height, partChunk->index, partChunk->count))
        throw PngFault::OfFile(path, "is damaged: its rows do not match its part chunk");
    part.part = *partChunk;
    return part;
}

std::string RowsText(RowRange rows)
{
    if (rows.count == 1)
        return "row " + std::to_string(rows.first);
    return "rows " + std::to_string(rows.first) + "-" + std::to_string(rows.End() - 1);
}

// That no part has the rows, named as the parts of the neighbour's count that they are ("part 4/8
// (rows 2432-3039) ... is missing") when they are whole parts of that count, otherwise by the rows.
PngFault MissingRows(RowRange missing, const PartFile& neighbour)
{
    const PicturePart& like = neighbour.part;
    const std::string picture = " of the picture of " + Quoted(neighbour.Path());
    const uint32_t rowsPerPart = like.height / like.count;
    const uint32_t first = std::min(like.count - 1, missing.first / rowsPerPart);
    const uint32_t last = std::min(like.count - 1, (missing.End() - 1) / rowsPerPart);
    if (PartRows(like.height, first, like.count).first != missing.first ||
        PartRows(like.height, last, like.count).End() != missing.End())
        return PngFault::OfFile({}, "no part has the " + RowsText(missing) + picture);
    const std::string count = "/" + std::to_string(like.count) + " (" + RowsText(missing) + ")";
    if (first == last)
        return PngFault::OfFile({}, "part " + std::to_string(first) + count + picture + " is missing");
    return PngFault::OfFile({}, "parts " + std::to_string(first) + "-" + std::to_string(last) + count + picture +
                                    " are missing");
}

// That the parts, sorted by their first row, belong to one picture drawn by one program and cover each
// row once.
void CheckCover(const std::vector<PartFile>& parts)
{
    const PartFile& first = parts.front();
    for (const PartFile& part : parts) {
        if (part.picture != first.picture || part.png.width != first.png.width ||
            part.part.height != first.part.height)
            throw PngFault::OfFile(part.Path(), "is a part of another picture than " + Quoted(first.Path()));
        if (part.software != first.software)
            throw PngFault::OfFile(part.Path(), "was drawn by " + Quoted(part.software) + ", " + Quoted(first.Path()) +
                                             " by " + Quoted(first.software) + ": draw them with one version");
    }
    uint32_t covered = 0;
    const PartFile* previous = nullptr;
    for (const PartFile& part : parts) {
        const RowRange rows = part.part.rows;
        if (previous && rows.first < covered) {
            if (rows == previous->part.rows)
                throw PngFault::OfFile(part.Path(), "repeats the part " + Quoted(previous->Path()) + " (" + RowsText(rows) + ")");
            throw PngFault::OfFile(part.Path(), "its " + RowsText(rows) + " overlap those of " + Quoted(previous->Path()));
        }
        if (rows.first > covered)
            throw MissingRows({covered, rows.first - covered}, part);
        covered = rows.End();
        previous = &part;
    }
    if (covered < first.part.height)
        throw MissingRows({covered, first.part.height - covered}, parts.back());
}

// Copies a part's deflate blocks into the sink as IDAT chunks: without its zlib header and its
// Adler-32, and for any part but the last without its empty final block either.
void CopyPart(const PartFile& part, bool lastPart, const ByteSink& sink)
{
    const size_t dropped = kAdlerBytes + (lastPart ? 0 : kEmptyFinalBlock.size());
    std::vector<uint8_t> data; // bytes not yet written, the last `dropped` always held back
    size_t skipped = 0;        // of the part's zlib header
    ReadImageData(
        part.png,
        [&](std::span<const uint8_t> bytes) {
            const size_t header = std::min(kZlibHeader.size() - skipped, bytes.size());
            skipped += header;
            data.insert(data.end(), bytes.begin() + long(header), bytes.end());
            if (data.size() <= dropped)
                return;
            if (!WritePngChunk(sink, "IDAT", {std::span(data.data(), data.size() - dropped)}))
                throw PngFault::Refused();
            data.erase(data.begin(), data.end() - long(dropped));
        },
        [] {});
}

// Checks the parts on threads of their own while the caller's thread copies them: each thread takes
// the next part not taken, and writes only its own part's outcome; the caller reads the outcomes once
// the threads have ended.
class PartChecks {
public:
    explicit PartChecks(const std::vector<PartFile>& parts) : parts_(parts), adlers_(parts.size()), faults_(parts.size())
    {
        const size_t threads = std::min<size_t>(UsableProcessors(), parts.size());
        for (size_t i = 0; i < threads; ++i)
            threads_.emplace_back([this] {
                for (size_t part; (part = next_++) < parts_.size();) {
                    try {
                        adlers_[part] = CheckImageData(parts_[part].png, StreamEnd::Joinable);
                    } catch (const PngFault& fault) {
                        faults_[part] = fault;
                    }
                }
            });
    }

    // Waits for every check; throws the fault of the first part, in the picture's order, that has one.
    void Wait()
    {
        threads_.clear();
        for (const std::optional<PngFault>& fault : faults_)
            if (fault)
                throw *fault;
    }

    uint32_t Adler(size_t part) const { return adlers_[part]; }

private:
    const std::vector<PartFile>& parts_;
    std::vector<uint32_t> adlers_;
    std::vector<std::optional<PngFault>> faults_;
    std::atomic<size_t> next_{0};
    std::vector<std::jthread> threads_;
};

} // namespace

std::optional<PngFault> JoinParts(const std::vector<std::string>& paths, const ByteSink& sink)
{
    if (paths.empty())
        return PngFault::OfFile({}, "no parts to join");
    try {
        std::vector<PartFile> parts;
        for (const std::string& path : paths)
            parts.push_back(ReadPartStart(path));
        std::ranges::stable_sort(parts, {}, [](const PartFile& part) { return part.part.rows.first; });
        CheckCover(parts);

        PartChecks checks(parts);
        try {
            const PartFile& first = parts.front();
            if (!WritePngStart(sink, first.png.width, first.part.height,
                               TextsOf({first.software, first.picture, std::nullopt})) ||
                !WritePngChunk(sink, "IDAT", {kZlibHeader}))
                throw PngFault::Refused();
            for (size_t i = 0; i < parts.size(); ++i)
                CopyPart(parts[i], i + 1 == parts.size(), sink);
        } catch (const PngFault&) {
            checks.Wait(); // a fault that the checks found comes first
            throw;
        }
        checks.Wait();
        uLong adler = adler32(0, nullptr, 0);
        for (size_t i = 0; i < parts.size(); ++i)
            adler = adler32_combine64(adler, checks.Adler(i),
                                      (z_off64_t(parts[i].png.width) * 3 + 1) * parts[i].png.height);
        std::array<uint8_t, kAdlerBytes> adlerBytes{};
        PutBigEndian(adlerBytes.data(), uint32_t(adler));
        if (!WritePngChunk(sink, "IDAT", {adlerBytes}) || !WritePngChunk(sink, "IEND", {}))
            throw PngFault::Refused();
    } catch (const PngFault& fault) {
        return fault;
    }
    return std::nullopt;
}
