// Reading back a PNG as the renderer writes it, checked all through.
#include "png_check.h"

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <sys/stat.h>

namespace {

// Reads a PNG back in two passes and throws a PngFault at what does not fit. ReadPngStart gathers
// the header and texts and notes where the first IDAT chunk's data begins; ReadImageData opens the
// file again at that place and hands the data on block by block. CheckImageData feeds those blocks
// to a StreamCheck, which inflates them and checks the rows without keeping them. IsCompletePng
// runs both passes and turns a fault into a plain no.
constexpr size_t kReadBytes = size_t(1) << 20;
constexpr size_t kLongestTextChunk = 1 << 20;
constexpr uint8_t kNoFilter = 0;
constexpr uint32_t kLargestSide = 0x7FFFFFFF; // as PNG allows; the rows' bytes then fit in a size_t

// Inflates a stream as it passes, to check its deflate data, its Adler-32 and its rows.
class StreamCheck {
public:
    // A row is one filter byte and three bytes a pixel: 100 x 50 pixels make 301 x 50 = 15050
    // bytes to expect.
    StreamCheck(const PngChunkReader& reader, const PngStart& start)
        : reader_(reader), rowBytes_(size_t(start.width) * 3 + 1), expected_(rowBytes_ * start.height)
    {
        if (const int status = inflateInit(&stream_); status != Z_OK)
            throw ZlibFault(status, stream_.msg);
    }
    ~StreamCheck() { inflateEnd(&stream_); }
    // zlib's state points back at its z_stream, and a copy would also end the same state twice.
    StreamCheck(const StreamCheck&) = delete;
    StreamCheck& operator=(const StreamCheck&) = delete;

    // Inflates the bytes; a fault of the file is kept for Check, so that a chunk's CRC is looked at
    // first.
    void Take(std::span<const uint8_t> bytes)
    {
        stream_.next_in = const_cast<uint8_t*>(bytes.data());
        stream_.avail_in = uInt(bytes.size());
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
                throw ZlibFault(result, stream_.msg);
            // out_ is filled afresh on each turn, so avail_out tells how much this call wrote.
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

    // The Adler-32 of the rows, once the whole stream has been taken.
    uint32_t Finish() const
    {
        Check();
        // Both are needed: a stream may end properly with too few rows, and all rows may be there
        // without the Adler-32 that ends it.
        if (!ended_ || inflated_ != expected_)
            throw reader_.Damaged("is damaged: its image data ends too early");
        return uint32_t(stream_.adler);
    }

private:
    void CheckRows(size_t size)
    {
        if (inflated_ + size > expected_)
            fault_ = reader_.Damaged("is damaged: it holds more rows than its height");
        // Steps from filter byte to filter byte. With rows of 7 bytes and 10 already inflated, the
        // next row starts at (7 - 3) % 7 = 4; the outer remainder makes it 0, not 7, when a row
        // ended exactly with the last buffer.
        for (size_t at = (rowBytes_ - inflated_ % rowBytes_) % rowBytes_; at < size && !fault_; at += rowBytes_)
            if (out_[at] != kNoFilter)
                fault_ = reader_.Damaged("is not a picture as the renderer writes it: its rows are filtered");
        inflated_ += size;
    }

    const PngChunkReader& reader_;
    const size_t rowBytes_;
    const size_t expected_;
    // Zeroed so that inflateInit finds null allocators and uses zlib's own.
    z_stream stream_{};
    std::vector<uint8_t> out_ = std::vector<uint8_t>(kReadBytes);
    size_t inflated_ = 0;
    bool ended_ = false;
    std::optional<PngFault> fault_;
};

} // namespace

PngStart ReadPngStart(const std::string& path)
{
    PngChunkReader reader(path);
    reader.ReadSignature();
    PngStart start;
    start.path = path;
    bool hasHeader = false;
    while (true) {
        uint32_t length = 0;
        const std::string type = reader.NextChunk(length);
        if (type == "IDAT") {
            if (!hasHeader)
                break;
            // Only the chunk's length and type are read by now, so the offset is that of its data;
            // its CRC is left to ReadImageData.
            start.firstDataLength = length;
            start.dataOffset = reader.Offset();
            return start;
        }
        if (type == "IEND")
            throw reader.Damaged("has no image data");
        const bool wanted = type == "IHDR" || type == "tEXt" || type == "iTXt";
        // Checked before the buffer is made, as a wanted chunk is held whole and a damaged length
        // could ask for 2 GiB.
        if (wanted && length > kLongestTextChunk)
            throw reader.Damaged("is not a picture as the renderer writes it: its " + type + " chunk is too long");
        // Other chunks pass through in pieces of up to kReadBytes, only for their CRC.
        std::vector<uint8_t> data(wanted ? length : std::min<size_t>(length, kReadBytes));
        for (size_t left = length; left > 0;) {
            const size_t size = std::min(left, data.size());
            reader.ReadData(data.data(), size);
            left -= size;
        }
        reader.CheckCrc(type);
        if (type == "IHDR") {
            const auto size = ReadRgb8Header(data);
            if (!size || size->first == 0 || size->second == 0 || size->first > kLargestSide ||
                size->second > kLargestSide)
                throw reader.Damaged("is not a picture as the renderer writes it: not an 8-bit RGB PNG without "
                                     "interlacing");
            std::tie(start.width, start.height) = *size;
            hasHeader = true;
        } else if (wanted) {
            auto text = ParsePngText(type, data);
            if (!text)
                throw reader.Damaged("is damaged: its " + type + " chunk holds no text");
            start.texts.push_back(std::move(*text));
        }
    }
    throw reader.Damaged("is damaged: it has no IHDR chunk before its image data");
}

void ReadImageData(const PngStart& start, const std::function<void(std::span<const uint8_t>)>& take,
                   const std::function<void()>& afterChunk)
{
    PngChunkReader reader(start.path, start.dataOffset);
    std::vector<uint8_t> data(kReadBytes);
    // The type lies before the offset, yet the CRC covers it.
    reader.ResumeChunk("IDAT");
    for (uint32_t length = start.firstDataLength;;) {
        for (size_t left = length; left > 0;) {
            const size_t size = std::min(left, kReadBytes);
            reader.ReadData(data.data(), size);
            take(std::span(data.data(), size));
            left -= size;
        }
        // The CRC comes before afterChunk, so a flipped byte is reported as a wrong CRC rather
        // than as whatever inflate made of it.
        reader.CheckCrc("IDAT");
        afterChunk();
        const std::string type = reader.NextChunk(length);
        if (type == "IEND") {
            if (length != 0)
                throw reader.Damaged("is damaged: its IEND chunk is not empty");
            reader.CheckCrc(type);
            break;
        }
        if (type != "IDAT")
            throw reader.Damaged("is not a picture as the renderer writes it: a " + type +
                                 " chunk follows its image data");
    }
    reader.ExpectEnd();
}

uint32_t CheckImageData(const PngStart& start, StreamEnd end)
{
    // Serves check for wording its faults; ReadImageData reads through a reader of its own.
    PngChunkReader reader(start.path, start.dataOffset);
    StreamCheck check(reader, start);
    constexpr size_t kJoinableTail = kSyncFlushBlock.size() + kEmptyFinalBlock.size() + kAdlerBytes;
    std::array<uint8_t, kJoinableTail> last{}; // the stream's last bytes, in a ring
    size_t seen = 0;
    ReadImageData(
        start,
        [&](std::span<const uint8_t> bytes) {
            check.Take(bytes);
            // Only a block's last bytes can be among the stream's last, and a short block keeps
            // some of those before it.
            for (const uint8_t byte : bytes.last(std::min(bytes.size(), kJoinableTail)))
                last[seen++ % kJoinableTail] = byte;
        },
        [&] { check.Check(); });
    const uint32_t adler = check.Finish();
    if (end == StreamEnd::Joinable) {
        std::array<uint8_t, kJoinableTail> tail{};
        // The oldest byte is at seen % kJoinableTail, the next to be overwritten: in a ring of 11
        // bytes after 25, at 3.
        for (size_t i = 0; i < kJoinableTail; ++i)
            tail[i] = last[(seen + i) % kJoinableTail];
        // The Adler-32 after these blocks differs with the picture and has been checked by
        // inflate.
        if (!std::ranges::equal(std::span(tail).first(kSyncFlushBlock.size()), kSyncFlushBlock) ||
            !std::ranges::equal(std::span(tail).subspan(kSyncFlushBlock.size(), kEmptyFinalBlock.size()),
                                kEmptyFinalBlock))
            throw reader.Damaged("is not a part of a picture: its image data does not end as a part's");
    }
    return adler;
}

bool IsCompletePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<PngText>& texts,
                   StreamEnd end)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) // a FIFO would wait for a writer
        return false;
    try {
        const PngStart start = ReadPngStart(path);
        // The cheap comparison comes first, so another picture's file is not inflated.
        if (start.width != width || start.height != height || start.texts != texts)
            return false;
        CheckImageData(start, end);
    } catch (const PngFault&) {
        // Running out of memory in zlib counts as a no, too.
        return false;
    }
    return true;
}
