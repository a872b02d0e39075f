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

#include "renderer/picture/picture_record.h"
#include "renderer/command_line/render_request.h"

#include "fractal/engine/usable_processors.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr size_t kReadBytes = size_t(1) << 20;
constexpr std::array<uint8_t, 2> kZlibHeader = {0x78, 0x01};
// A sync flush's empty stored block, then an empty final block with the fixed codes.
constexpr std::array<uint8_t, 6> kJoinableEnd = {0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00};
constexpr size_t kAdlerBytes = 4;
constexpr size_t kHeldBack = kJoinableEnd.size() + kAdlerBytes; // the stream's end, as a part has it
constexpr size_t kLongestTextChunk = 1 << 20;

uint32_t BigEndian(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// A fault of one file: the one line that names it.
struct Fault {
    std::string line;
};

// One part as its chunks before the image data say, and where its image data starts.
struct PartFile {
    std::string path;
    uint32_t width = 0;
    uint32_t height = 0;
    long dataOffset = 0;          // of the first IDAT chunk's data
    uint32_t firstDataLength = 0; // of the first IDAT chunk
    std::string software;
    std::string picture;
    PicturePart part;
};

// Reads a PNG's chunks one by one, checking each one's CRC.
class ChunkReader {
public:
    // Opens the file at the given offset; throws the file's fault when it cannot.
    ChunkReader(const std::string& path, long offset = 0) : path_(path), file_(std::fopen(path.c_str(), "rb"), Close)
    {
        if (!file_ || std::fseek(file_.get(), offset, SEEK_SET) != 0)
            throw Damaged(std::string("cannot be opened: ") + std::strerror(errno));
    }

    Fault Damaged(const std::string& what) const { return {Quoted(path_) + ": " + what}; }

    // Reads exactly `size` bytes; throws the file's fault otherwise.
    void Read(uint8_t* bytes, size_t size)
    {
        if (std::fread(bytes, 1, size, file_.get()) == size)
            return;
        if (std::ferror(file_.get()))
            throw Damaged(std::string("cannot be read: ") + std::strerror(errno));
        throw Damaged("is truncated");
    }

    bool AtEnd() { return std::fgetc(file_.get()) == EOF; }
    long Offset() { return std::ftell(file_.get()); }
    // Passes over the rest of a chunk, its data and CRC unread; a file cut short shows at the next read.
    void Skip(uint32_t size)
    {
        if (std::fseek(file_.get(), long(size), SEEK_CUR) != 0)
            throw Damaged(std::string("cannot be read: ") + std::strerror(errno));
    }

    // Starts the CRC of a chunk whose length and type were read before.
    void StartChunk(std::string_view type) { crc_ = crc32(0, reinterpret_cast<const uint8_t*>(type.data()), 4); }

    // The next chunk's type and length.
    std::string NextChunk(uint32_t& length)
    {
        uint8_t header[8];
        Read(header, sizeof header);
        length = BigEndian(header);
        if (length > 0x7FFFFFFFu)
            throw Damaged("is damaged: a chunk length is too large");
        crc_ = crc32(0, header + 4, 4);
        return std::string(reinterpret_cast<const char*>(header + 4), 4);
    }

    // Reads `size` bytes of the chunk's data into the CRC.
    void ReadData(uint8_t* bytes, size_t size)
    {
        Read(bytes, size);
        if (size > 0)
            crc_ = crc32(crc_, bytes, uInt(size));
    }

    void CheckCrc(const std::string& type)
    {
        uint8_t stored[4];
        Read(stored, sizeof stored);
        if (BigEndian(stored) != uint32_t(crc_))
            throw Damaged("is damaged: the CRC of its " + type + " chunk is wrong");
    }

private:
    static void Close(std::FILE* file) { std::fclose(file); }

    std::string path_;
    std::unique_ptr<std::FILE, void (*)(std::FILE*)> file_;
    uLong crc_ = 0;
};

// A text chunk's keyword and text; tEXt or uncompressed iTXt.
std::pair<std::string, std::string> TextOf(const std::string& type, const std::vector<uint8_t>& data)
{
    const auto keywordEnd = std::ranges::find(data, 0);
    std::string keyword(data.begin(), keywordEnd);
    if (keywordEnd == data.end())
        return {};
    auto text = keywordEnd + 1;
    if (type == "iTXt") {
        // compression flag, method, language tag and its end, translated keyword and its end
        if (data.end() - text < 2 || *text != 0)
            return {};
        text += 2;
        for (int ends = 0; ends < 2; ++ends) {
            text = std::find(text, data.end(), 0);
            if (text == data.end())
                return {};
            ++text;
        }
    }
    return {keyword, std::string(text, data.end())};
}

// Opens the part and reads its chunks up to its image data.
void ReadPartStart(PartFile& part)
{
    ChunkReader reader(part.path);
    uint8_t signature[8];
    try {
        reader.Read(signature, sizeof signature);
    } catch (const Fault&) {
        throw reader.Damaged("is not a PNG");
    }
    if (!std::ranges::equal(signature, kPngSignature))
        throw reader.Damaged("is not a PNG");
    std::optional<PicturePart> partChunk;
    bool hasHeader = false;
    while (true) {
        uint32_t length = 0;
        const std::string type = reader.NextChunk(length);
        if (type == "IDAT") {
            part.firstDataLength = length;
            part.dataOffset = reader.Offset();
            break;
        }
        if (type == "IEND")
            throw reader.Damaged("has no image data");
        const bool wanted = type == "IHDR" || type == "tEXt" || type == "iTXt";
        if (wanted && length > kLongestTextChunk)
            throw reader.Damaged("is not a part of a picture: its " + type + " chunk is too long");
        std::vector<uint8_t> data(wanted ? length : std::min<size_t>(length, kReadBytes));
        for (size_t left = length; left > 0;) {
            const size_t size = std::min(left, data.size());
            reader.ReadData(data.data(), size);
            left -= size;
        }
        reader.CheckCrc(type);
        if (type == "IHDR") {
            const uint8_t rgb8[] = {8, 2, 0, 0, 0};
            if (length != 13 || !std::equal(data.begin() + 8, data.end(), rgb8))
                throw reader.Damaged("is not a part of a picture: not an 8-bit RGB PNG without interlacing");
            part.width = BigEndian(data.data());
            part.height = BigEndian(data.data() + 4);
            hasHeader = true;
        } else if (type == "tEXt" || type == "iTXt") {
            const auto [keyword, text] = TextOf(type, data);
            if (keyword == kSoftwareKeyword)
                part.software = text;
            else if (keyword == kPictureKeyword)
                part.picture = text;
            else if (keyword == kPartKeyword && !(partChunk = ParsePartText(text)))
                throw reader.Damaged("is not a part of a picture: its part chunk reads '" + text + "'");
        }
    }
    if (!hasHeader || !partChunk || part.picture.empty())
        throw reader.Damaged("is not a part of a picture: it has no " + std::string(kPartKeyword) + " chunk");
    if (part.width == 0 || partChunk->rows.count != part.height ||
        partChunk->rows != PartRows(partChunk->height, partChunk->index, partChunk->count))
        throw reader.Damaged("is damaged: its rows do not match its part chunk");
    part.part = *partChunk;
}

std::string RowsText(RowRange rows)
{
    return "rows " + std::to_string(rows.first) + "-" + std::to_string(rows.End() - 1);
}

// That the parts, sorted by their first row, belong to one picture and cover each row once.
void CheckCover(const std::vector<PartFile>& parts)
{
    const PartFile& first = parts.front();
    for (const PartFile& part : parts)
        if (part.picture != first.picture || part.software != first.software || part.width != first.width ||
            part.part.height != first.part.height)
            throw Fault{Quoted(part.path) + ": is a part of another picture than " + Quoted(first.path)};
    uint32_t covered = 0;
    const PartFile* previous = nullptr;
    for (const PartFile& part : parts) {
        const RowRange rows = part.part.rows;
        if (previous && rows.first < covered) {
            if (rows == previous->part.rows)
                throw Fault{Quoted(part.path) + ": repeats the part " + Quoted(previous->path) + " (" +
                            RowsText(rows) + ")"};
            throw Fault{Quoted(part.path) + ": its " + RowsText(rows) + " overlap those of " + Quoted(previous->path)};
        }
        if (rows.first > covered)
            throw Fault{"no part has the " + RowsText({covered, rows.first - covered}) + " of the picture of " +
                        Quoted(part.path)};
        covered = rows.End();
        previous = &part;
    }
    if (covered < first.part.height)
        throw Fault{"no part has the " + RowsText({covered, first.part.height - covered}) + " of the picture of " +
                    Quoted(first.path)};
}

// Inflates a part's stream as it passes, to check its deflate data, its Adler-32 and its rows.
class StreamCheck {
public:
    StreamCheck(const ChunkReader& reader, const PartFile& part)
        : reader_(reader), rowBytes_(size_t(part.width) * 3 + 1), expected_(rowBytes_ * part.height)
    {
        if (inflateInit(&stream_) != Z_OK)
            throw Fault{"out of memory"};
    }
    ~StreamCheck() { inflateEnd(&stream_); }

    // Inflates the bytes; a fault found is kept for Check, so that a chunk's CRC is looked at first.
    void Take(const uint8_t* bytes, size_t size)
    {
        stream_.next_in = const_cast<uint8_t*>(bytes);
        stream_.avail_in = uInt(size);
        while (stream_.avail_in > 0 && !fault_) {
            if (ended_) {
                fault_ = reader_.Damaged("is damaged: its image data goes on after its end");
                return;
            }
            stream_.next_out = out_.data();
            stream_.avail_out = uInt(out_.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_DATA_ERROR || result == Z_NEED_DICT) {
                fault_ = reader_.Damaged(std::string("is damaged: ") +
                                         (stream_.msg ? stream_.msg : "its image data is not valid"));
                return;
            }
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                throw Fault{"out of memory"};
            CheckRows(out_.size() - stream_.avail_out);
            ended_ = result == Z_STREAM_END;
        }
    }

    // Throws the first fault that the bytes taken showed.
    void Check() const
    {
        if (fault_)
            throw *fault_;
    }

    // The Adler-32 of the part's rows, once its whole stream has been taken.
    uLong Finish() const
    {
        if (!ended_ || inflated_ != expected_)
            throw reader_.Damaged("is damaged: its image data ends too early");
        return stream_.adler;
    }

private:
    void CheckRows(size_t size)
    {
        if (inflated_ + size > expected_)
            fault_ = reader_.Damaged("is damaged: it holds more rows than its height");
        for (size_t at = (rowBytes_ - inflated_ % rowBytes_) % rowBytes_; at < size && !fault_; at += rowBytes_)
            if (out_[at] != 0)
                fault_ = reader_.Damaged("is not a part of a picture: its rows are filtered");
        inflated_ += size;
    }

    const ChunkReader& reader_;
    const size_t rowBytes_;
    const size_t expected_;
    z_stream stream_{};
    std::vector<uint8_t> out_ = std::vector<uint8_t>(kReadBytes);
    size_t inflated_ = 0;
    bool ended_ = false;
    std::optional<Fault> fault_;
};

// Reads a part's image data, its chunks checked against their CRCs, handing it on a block at a time,
// up to its end; `afterChunk` runs after each IDAT chunk's CRC is checked.
template <typename Take, typename AfterChunk>
void ReadImageData(const PartFile& part, ChunkReader& reader, Take take, AfterChunk afterChunk)
{
    std::vector<uint8_t> data(kReadBytes);
    reader.StartChunk("IDAT");
    for (uint32_t length = part.firstDataLength;;) {
        for (size_t left = length; left > 0;) {
            const size_t size = std::min(left, kReadBytes);
            reader.ReadData(data.data(), size);
            take(data.data(), size);
            left -= size;
        }
        reader.CheckCrc("IDAT");
        afterChunk();
        const std::string type = reader.NextChunk(length);
        if (type == "IEND") {
            if (length != 0) // not read: its length may say up to 2 GB
                throw reader.Damaged("is damaged: its IEND chunk holds data");
            reader.CheckCrc(type);
            break;
        }
        if (type != "IDAT")
            throw reader.Damaged("is not a part of a picture: a " + type + " chunk follows its image data");
    }
    if (!reader.AtEnd())
        throw reader.Damaged("is damaged: bytes follow its end");
}

// Checks a part's image data all through: its CRCs, its deflate data, its rows, its end and its
// Adler-32, which it returns.
uLong CheckPart(const PartFile& part)
{
    ChunkReader reader(part.path, part.dataOffset);
    StreamCheck check(reader, part);
    std::array<uint8_t, kHeldBack> last{}; // the stream's last bytes
    size_t seen = 0;
    ReadImageData(
        part, reader,
        [&](const uint8_t* bytes, size_t size) {
            check.Take(bytes, size);
            for (size_t i = size > kHeldBack ? size - kHeldBack : 0; i < size; ++i)
                last[seen++ % kHeldBack] = bytes[i];
        },
        [&] { check.Check(); });
    const uLong adler = check.Finish();
    std::array<uint8_t, kHeldBack> end{};
    for (size_t i = 0; i < kHeldBack; ++i)
        end[i] = last[(seen + i) % kHeldBack];
    if (!std::equal(kJoinableEnd.begin(), kJoinableEnd.end(), end.begin()))
        throw reader.Damaged("is not a part of a picture: its image data does not end as a part's");
    return adler;
}

// Copies a part's deflate blocks into the sink as IDAT chunks: without its zlib header and its
// Adler-32, and for any part but the last without its final empty block either. Throws the part's
// fault, or an empty one when the sink fails.
void CopyPart(const PartFile& part, bool lastPart, const ByteSink& sink)
{
    const size_t dropped = kAdlerBytes + (lastPart ? 0 : kJoinableEnd.size() - 4);
    ChunkReader reader(part.path, part.dataOffset);
    std::vector<uint8_t> data; // bytes not yet written, the last `dropped` always held back
    size_t skipped = 0;        // of the part's zlib header
    ReadImageData(
        part, reader,
        [&](const uint8_t* bytes, size_t size) {
            const size_t header = std::min(kZlibHeader.size() - skipped, size);
            skipped += header;
            data.insert(data.end(), bytes + header, bytes + size);
            if (data.size() <= dropped)
                return;
            if (!WritePngChunk(sink, "IDAT", {std::span(data.data(), data.size() - dropped)}))
                throw Fault{""};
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
                        adlers_[part] = CheckPart(parts_[part]);
                    } catch (const Fault& fault) {
                        faults_[part] = fault;
                    }
                }
            });
    }

    // Waits for every check; throws the fault of the first part, in the picture's order, that has one.
    void Wait()
    {
        threads_.clear();
        for (const std::optional<Fault>& fault : faults_)
            if (fault)
                throw *fault;
    }

    uLong Adler(size_t part) const { return adlers_[part]; }

private:
    const std::vector<PartFile>& parts_;
    std::vector<uLong> adlers_;
    std::vector<std::optional<Fault>> faults_;
    std::atomic<size_t> next_{0};
    std::vector<std::jthread> threads_;
};

} // namespace

bool IsCompletePart(const std::string& path, const PictureRecord& record)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) // a FIFO would wait for a writer
        return false;
    try {
        PartFile part;
        part.path = path;
        ReadPartStart(part);
        if (part.software != record.software || part.picture != record.picture || part.part != record.part)
            return false;
        CheckPart(part);
    } catch (const Fault&) {
        return false;
    }
    return true;
}

std::optional<std::vector<PngText>> ReadWholePngTexts(const std::string& path)
{
    std::vector<PngText> texts;
    try {
        ChunkReader reader(path);
        uint8_t signature[8];
        reader.Read(signature, sizeof signature);
        if (!std::ranges::equal(signature, kPngSignature))
            return std::nullopt;
        for (bool imageData = false;;) {
            uint32_t length = 0;
            const std::string type = reader.NextChunk(length);
            imageData = imageData || type == "IDAT";
            const bool text = !imageData && (type == "tEXt" || type == "iTXt");
            if ((text && length > kLongestTextChunk) || (type == "IEND" && length != 0))
                return std::nullopt;
            if (!text && type != "IEND") {
                reader.Skip(length + 4);
                continue;
            }
            std::vector<uint8_t> data(length);
            reader.ReadData(data.data(), data.size());
            reader.CheckCrc(type);
            if (type == "IEND")
                break;
            const auto [keyword, value] = TextOf(type, data);
            texts.push_back({keyword, value, type == "iTXt"});
        }
        if (!reader.AtEnd()) // nothing after the end
            return std::nullopt;
    } catch (const Fault&) {
        return std::nullopt;
    }
    return texts;
}

std::optional<std::string> JoinParts(const std::vector<std::string>& paths, const ByteSink& sink)
{
    try {
        std::vector<PartFile> parts(paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            parts[i].path = paths[i];
            ReadPartStart(parts[i]);
        }
        std::ranges::stable_sort(parts, {}, [](const PartFile& part) { return part.part.rows.first; });
        CheckCover(parts);

        PartChecks checks(parts);
        try {
            const PartFile& first = parts.front();
            if (!WritePngStart(sink, first.width, first.part.height, TextsOf({first.software, first.picture, {}})) ||
                !WritePngChunk(sink, "IDAT", {kZlibHeader}))
                throw Fault{""};
            for (size_t i = 0; i < parts.size(); ++i)
                CopyPart(parts[i], i + 1 == parts.size(), sink);
        } catch (const Fault&) {
            checks.Wait(); // a fault that the checks found comes first
            throw;
        }
        checks.Wait();
        uLong adler = adler32(0, nullptr, 0);
        for (size_t i = 0; i < parts.size(); ++i)
            adler = adler32_combine64(adler, checks.Adler(i), z_off64_t(parts[i].width * 3 + 1) * parts[i].height);
        const std::array<uint8_t, 4> adlerBytes = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8),
                                                   uint8_t(adler)};
        if (!WritePngChunk(sink, "IDAT", {adlerBytes}) || !WritePngChunk(sink, "IEND", {}))
            throw Fault{""};
    } catch (const Fault& fault) {
        return fault.line;
    }
    return std::nullopt;
}
