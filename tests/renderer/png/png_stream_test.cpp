// Tests of the PNG stream: files that a zlib and a PNG decoder read back as the very pixels given,
// whether given whole or in bands, a part's stream that ends so that it can be joined, and a write
// that stops at the first failure.
#include "renderer/png/png_stream.h"

#include <QImage>

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct PngChunk {
    std::string type;
    std::vector<uint8_t> data;
};

uint32_t BigEndianAt(const std::vector<uint8_t>& bytes, size_t at)
{
    // The bytes are widened before the shift, because a byte of 0x80 or more shifted by 24 would
    // not fit a signed int. 00 00 02 BC gives 700.
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The file's chunks, each checked against its CRC.
std::vector<PngChunk> ChunksOf(const std::vector<uint8_t>& file)
{
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(file.size() >= 8 && std::memcmp(file.data(), signature, 8) == 0);
    std::vector<PngChunk> chunks;
    // Twelve bytes are a chunk's length, type and CRC, the size of a chunk without data such as
    // IEND. Each step moves on by these and the data.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = BigEndianAt(file, at);
        EXPECT_LE(at + 12 + length, file.size());
        PngChunk chunk{std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8),
                       std::vector<uint8_t>(file.begin() + long(at) + 8, file.begin() + long(at + 8 + length))};
        EXPECT_EQ(BigEndianAt(file, at + 8 + length), crc32(0, file.data() + at + 4, uInt(length + 4))) << chunk.type;
        // The move comes last, since the check above still names the chunk's type in its message.
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

// Opaque pixels with runs and steps, so that the compressor has repeats and changes to find.
std::vector<uint32_t> Pixels(uint32_t width, uint32_t height)
{
    // Each row has runs of seven equal pixels and is offset from the row above: row 0 starts with
    // 0xFF000000, row 1 with 0xFF009E37. The alpha is full, so that whole 32-bit values can be
    // compared with what a decoder returns for an RGB file.
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] = 0xFF000000 | ((x / 7 * 2654435761u + y * 40503u) & 0xFFFFFF);
    return pixels;
}

constexpr unsigned kCompressors = 3;

std::vector<uint8_t> PngOf(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> file;
    // WritePng hands the file to the callback piece by piece and returns a fault, or nothing on
    // success. The callback returns true to let the writing go on.
    const auto fault = WritePng(
        pixels.data(), width, height,
        [&](const uint8_t* bytes, size_t size) {
            file.insert(file.end(), bytes, bytes + size);
            return true;
        },
        kCompressors);
    EXPECT_EQ(fault, std::nullopt);
    return file;
}

// The picture handed to a stream in bands of the given numbers of rows, taken in turn.
std::vector<uint8_t> BandedPngOf(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height,
                                 const std::vector<uint32_t>& bandRows, StreamEnd end = StreamEnd::Whole)
{
    std::vector<uint8_t> file;
    PngStream stream(
        [&](const uint8_t* bytes, size_t size) {
            file.insert(file.end(), bytes, bytes + size);
            return true;
        },
        width, height, {{"Software", "test", false}, {"Comment", "\xC3\xA5", true}}, end, kCompressors);
    // The band sizes repeat until the rows run out, and the last band is cut to what is left. With
    // {7, 300, 2} and 1500 rows, four rounds take 1236 rows, then come 7, and the next 300 become
    // 257. A size of zero alone would never end the loop.
    for (uint32_t first = 0, band = 0; first < height; ++band) {
        const uint32_t rows = std::min(bandRows[band % bandRows.size()], height - first);
        EXPECT_TRUE(stream.AddRows(pixels.data() + size_t(first) * width, rows));
        first += rows;
    }
    EXPECT_TRUE(stream.Finish());
    return file;
}

// The concatenated data of the file's IDAT chunks.
std::vector<uint8_t> ImageData(const std::vector<PngChunk>& chunks)
{
    // One zlib stream runs on across all IDAT chunks, whose borders mean nothing to it, so it can
    // be inflated only when they are put together in file order.
    std::vector<uint8_t> stream;
    for (const PngChunk& chunk : chunks)
        if (chunk.type == "IDAT")
            stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    return stream;
}

struct Size {
    uint32_t width;
    uint32_t height;
};

class PngStreamSize : public ::testing::TestWithParam<Size> {};

// From one pixel to pictures of several pieces, with rows shorter and longer than the dictionary.
INSTANTIATE_TEST_SUITE_P(Sizes, PngStreamSize,
                         ::testing::Values(Size{1, 1}, Size{3, 2}, Size{61, 47}, Size{700, 1500}, Size{16384, 40}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_P(PngStreamSize, WritesAnRgbPngWhoseZlibStreamHoldsTheUnfilteredRows)
{
    const auto [width, height] = GetParam();
    const std::vector<uint32_t> pixels = Pixels(width, height);
    const std::vector<PngChunk> chunks = ChunksOf(PngOf(pixels, width, height));

    // At least IHDR, one IDAT and IEND, which also makes front and back below valid to read.
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    const std::vector<uint8_t>& header = chunks.front().data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(BigEndianAt(header, 0), width);
    EXPECT_EQ(BigEndianAt(header, 4), height);
    // Eight bits a channel, colour type 2 for RGB without alpha, and zero for the compression
    // method, the filter method and no interlacing.
    EXPECT_EQ(std::vector<uint8_t>(header.begin() + 8, header.end()), (std::vector<uint8_t>{8, 2, 0, 0, 0}));

    std::vector<uint8_t> stream;
    // Everything between the first and the last chunk must be IDAT, as WritePng is given no texts.
    for (size_t i = 1; i + 1 < chunks.size(); ++i) {
        ASSERT_EQ(chunks[i].type, "IDAT");
        stream.insert(stream.end(), chunks[i].data.begin(), chunks[i].data.end());
    }
    // Three bytes a pixel and one filter byte before each row: 700 pixels take 2101 bytes.
    const size_t rowBytes = size_t(width) * 3 + 1;
    // The spare byte lets a stream that is one byte too long inflate and show in rowsLength, where
    // an exact buffer would only make uncompress fail.
    std::vector<uint8_t> rows(rowBytes * height + 1);
    // Holds the room in the buffer before the call to uncompress and the number of bytes inflated
    // after it.
    uLongf rowsLength = rows.size();
    // uncompress checks the stream's header, its end and its Adler-32.
    ASSERT_EQ(uncompress(rows.data(), &rowsLength, stream.data(), uLong(stream.size())), Z_OK);
    ASSERT_EQ(rowsLength, rowBytes * height);
    for (uint32_t y = 0; y < height; ++y) {
        // Filter type 0 leaves the row's bytes as they are, which is why they can be compared with
        // the pixels directly.
        ASSERT_EQ(rows[y * rowBytes], 0) << "row " << y;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t pixel = pixels[size_t(y) * width + x];
            const uint8_t* rgb = &rows[y * rowBytes + 1 + size_t(x) * 3];
            // The file stores red, green and blue in this order, while the pixel holds them from
            // the high bits down below its alpha, which is masked off.
            ASSERT_EQ(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2], pixel & 0xFFFFFF)
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST_P(PngStreamSize, APngDecoderReadsBackThePixels)
{
    const auto [width, height] = GetParam();
    const std::vector<uint32_t> pixels = Pixels(width, height);
    const std::vector<uint8_t> file = PngOf(pixels, width, height);
    const QImage image = QImage::fromData(file.data(), int(file.size()), "PNG");
    ASSERT_EQ(image.size(), QSize(int(width), int(height)));
    // Without an alpha channel QImage reports every pixel as opaque, so the comparison below
    // includes the 0xFF of the alpha.
    EXPECT_FALSE(image.hasAlphaChannel());
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(image.pixel(int(x), int(y)), pixels[size_t(y) * width + x]) << "pixel (" << x << ", " << y << ")";
}

TEST(PngStream, StopsAtTheFirstWriteThatFails)
{
    const uint32_t width = 700;
    const uint32_t height = 1500;
    const std::vector<uint32_t> pixels = Pixels(width, height);
    // The first run refuses nothing and only counts the writes, so that the loop below can let
    // each of them fail in turn.
    int writes = 0;
    EXPECT_EQ(WritePng(pixels.data(), width, height, [&](const uint8_t*, size_t) { return ++writes > 0; }, kCompressors),
              std::nullopt);
    ASSERT_GE(writes, 5) << "the signature, IHDR, more than one IDAT and IEND";

    for (int failing = 1; failing <= writes; ++failing) {
        int calls = 0;
        EXPECT_EQ(WritePng(
                      pixels.data(), width, height, [&](const uint8_t*, size_t) { return ++calls != failing; },
                      kCompressors),
                  PngFault::Refused())
            << "write " << failing;
        // The refused write must be the last call: nothing may reach the callback after it.
        EXPECT_EQ(calls, failing);
    }
}

TEST(PngStream, BandsOfWholePiecesGiveTheWholePicturesFileAndOtherBandsItsPixels)
{
    const uint32_t width = 700;
    const uint32_t height = 1500;
    const uint32_t piece = PngStream::RowsPerPiece(width);
    const std::vector<uint32_t> pixels = Pixels(width, height);
    const std::vector<uint8_t> whole = BandedPngOf(pixels, width, height, {height});
    // Bands that end where the stream's own pieces end must give the same file byte for byte. The
    // height need not be a multiple of the piece, since the last band is cut.
    EXPECT_EQ(BandedPngOf(pixels, width, height, {piece}), whole);
    EXPECT_EQ(BandedPngOf(pixels, width, height, {3 * piece, piece}), whole);
    // These bands end inside pieces, so only the decoded pictures are compared and not the bytes
    // of the files.
    for (const std::vector<uint32_t>& bands : {std::vector<uint32_t>{1}, {7, 300, 2}, {piece + 1}}) {
        const std::vector<uint8_t> file = BandedPngOf(pixels, width, height, bands);
        EXPECT_EQ(QImage::fromData(file.data(), int(file.size()), "PNG"),
                  QImage::fromData(whole.data(), int(whole.size()), "PNG"))
            << bands.front();
    }
}

TEST(PngStream, WritesItsTextChunksBeforeTheImageData)
{
    const std::vector<PngChunk> chunks = ChunksOf(BandedPngOf(Pixels(3, 2), 3, 2, {2}));
    ASSERT_GE(chunks.size(), 5u);
    EXPECT_EQ(chunks[1].type, "tEXt");
    // The explicit length keeps the zero after the keyword, at which a plain literal would end: 8
    // + 1 + 4 = 13 bytes.
    EXPECT_EQ(std::string(chunks[1].data.begin(), chunks[1].data.end()), std::string("Software\0test", 13));
    EXPECT_EQ(chunks[2].type, "iTXt");
    // The five zeros end the keyword, give the compression flag and method, and end an empty
    // language tag and an empty translated keyword: 7 + 5 + 2 = 14 bytes.
    EXPECT_EQ(std::string(chunks[2].data.begin(), chunks[2].data.end()),
              std::string("Comment\0\0\0\0\0\xC3\xA5", 14));
    EXPECT_EQ(chunks[3].type, "IDAT");
}

TEST(PngStream, APartsStreamEndsWithAnEmptyBlockAfterASyncFlushThatAJoinCanDrop)
{
    const uint32_t width = 300;
    const uint32_t height = 900;
    const std::vector<uint32_t> pixels = Pixels(width, height);
    const std::vector<uint8_t> whole = ImageData(ChunksOf(BandedPngOf(pixels, width, height, {height})));
    const std::vector<uint8_t> part =
        ImageData(ChunksOf(BandedPngOf(pixels, width, height, {250}, StreamEnd::Joinable)));
    ASSERT_GE(part.size(), 10u);
    // The six bytes before the Adler-32. 00 00 FF FF closes the empty stored block of a sync
    // flush, which ends on a byte border, and 03 00 is an empty final block. Dropping these last
    // two lets another part's blocks follow directly.
    const std::vector<uint8_t> end(part.end() - 10, part.end() - 4);
    EXPECT_EQ(end, (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00}));
    // The Adler-32 covers the uncompressed rows, so it is the same however they were cut into
    // bands and compressed.
    EXPECT_TRUE(std::equal(part.end() - 4, part.end(), whole.end() - 4)) << "the same Adler-32";

    std::vector<uint8_t> rows(size_t(width * 3 + 1) * height);
    uLongf length = rows.size();
    // Joinable or not, the part is a complete zlib stream by itself and inflates to all 900 rows
    // of 901 bytes.
    ASSERT_EQ(uncompress(rows.data(), &length, part.data(), uLong(part.size())), Z_OK);
    EXPECT_EQ(length, rows.size());
}

} // namespace
