// Tests of the PNG writer: files that a zlib and a PNG decoder read back as the very pixels given,
// and a write that stops at the first failure.
#include "tools/png_writer.h"

#include <QImage>

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives WritePng with generated pictures and reads its output back in two independent ways. PngOf
// gathers the bytes that the writer hands to its callback. One test cuts them into chunks with
// ChunksOf, inflates the joined IDAT data with zlib and compares the rows byte by byte; another
// gives a file made the same way to Qt's decoder. Both run once for each Size listed below. The
// last test counts the callback's calls and then makes each of them fail in turn.
struct PngChunk {
    std::string type;
    std::vector<uint8_t> data;
};

uint32_t BigEndianAt(const std::vector<uint8_t>& bytes, size_t at)
{
    // The casts come before the shifts because a byte of 0x80 or more, shifted by 24, would not
    // fit an int. The bytes 00 00 02 BC give 700.
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The file's chunks, each checked against its CRC.
std::vector<PngChunk> ChunksOf(const std::vector<uint8_t>& file)
{
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(file.size() >= 8 && std::memcmp(file.data(), signature, 8) == 0);
    std::vector<PngChunk> chunks;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so even an empty one
    // such as IEND takes 12 bytes.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = BigEndianAt(file, at);
        EXPECT_LE(at + 12 + length, file.size());
        PngChunk chunk{std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8),
                       std::vector<uint8_t>(file.begin() + long(at) + 8, file.begin() + long(at + 8 + length))};
        // The CRC covers the type and the data but not the length field, hence the start at `at +
        // 4` and the count of length + 4.
        EXPECT_EQ(BigEndianAt(file, at + 8 + length), crc32(0, file.data() + at + 4, uInt(length + 4))) << chunk.type;
        chunks.push_back(std::move(chunk));
        // The 13 data bytes of IHDR move the position from 8 to 33.
        at += 12 + length;
    }
    return chunks;
}

// Opaque pixels with runs and steps, so that the compressor has repeats and changes to find.
std::vector<uint32_t> Pixels(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    // Seven neighbours share a colour, and each row adds 40503 to the one above it. Only the low
    // 24 bits are kept: pixel (0, 0) is 0xFF000000 and pixel (7, 0) is 0xFF3779B1.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] = 0xFF000000 | ((x / 7 * 2654435761u + y * 40503u) & 0xFFFFFF);
    return pixels;
}

std::vector<uint8_t> PngOf(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> file;
    const bool written = WritePng(pixels.data(), width, height, [&](const uint8_t* bytes, size_t size) {
        file.insert(file.end(), bytes, bytes + size);
        return true;
    });
    EXPECT_TRUE(written);
    return file;
}

struct Size {
    uint32_t width;
    uint32_t height;
};

class PngWriterSize : public ::testing::TestWithParam<Size> {};

// From one pixel to pictures of several pieces, with rows shorter and longer than the dictionary.
INSTANTIATE_TEST_SUITE_P(Sizes, PngWriterSize,
                         ::testing::Values(Size{1, 1}, Size{3, 2}, Size{61, 47}, Size{700, 1500}, Size{16384, 40}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_P(PngWriterSize, WritesAnRgbPngWhoseZlibStreamHoldsTheUnfilteredRows)
{
    const auto [width, height] = GetParam();
    const std::vector<uint32_t> pixels = Pixels(width, height);
    const std::vector<PngChunk> chunks = ChunksOf(PngOf(pixels, width, height));

    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    const std::vector<uint8_t>& header = chunks.front().data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(BigEndianAt(header, 0), width);
    EXPECT_EQ(BigEndianAt(header, 4), height);
    // 8 bits a sample, colour type 2 for RGB without alpha, then zero for the compression, filter
    // and interlace methods.
    EXPECT_EQ(std::vector<uint8_t>(header.begin() + 8, header.end()), (std::vector<uint8_t>{8, 2, 0, 0, 0}));

    std::vector<uint8_t> stream;
    // The stream may be split anywhere between IDAT chunks, so their data is joined before it is
    // inflated.
    for (size_t i = 1; i + 1 < chunks.size(); ++i) {
        ASSERT_EQ(chunks[i].type, "IDAT");
        stream.insert(stream.end(), chunks[i].data.begin(), chunks[i].data.end());
    }
    // Each row starts with its filter byte: 700 pixels take 2101 bytes.
    const size_t rowBytes = size_t(width) * 3 + 1;
    // The spare byte lets a stream that is one byte too long show up in rowsLength.
    std::vector<uint8_t> rows(rowBytes * height + 1);
    uLongf rowsLength = rows.size();
    // uncompress checks the stream's header, its end and its Adler-32.
    ASSERT_EQ(uncompress(rows.data(), &rowsLength, stream.data(), uLong(stream.size())), Z_OK);
    ASSERT_EQ(rowsLength, rowBytes * height);
    for (uint32_t y = 0; y < height; ++y) {
        ASSERT_EQ(rows[y * rowBytes], 0) << "row " << y;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t pixel = pixels[size_t(y) * width + x];
            const uint8_t* rgb = &rows[y * rowBytes + 1 + size_t(x) * 3];
            ASSERT_EQ(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2], pixel & 0xFFFFFF)
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST_P(PngWriterSize, APngDecoderReadsBackThePixels)
{
    const auto [width, height] = GetParam();
    const std::vector<uint32_t> pixels = Pixels(width, height);
    const std::vector<uint8_t> file = PngOf(pixels, width, height);
    const QImage image = QImage::fromData(file.data(), int(file.size()), "PNG");
    // An image that failed to load is empty, so this check also keeps the loop below from reading
    // pixels that do not exist.
    ASSERT_EQ(image.size(), QSize(int(width), int(height)));
    EXPECT_FALSE(image.hasAlphaChannel());
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(image.pixel(int(x), int(y)), pixels[size_t(y) * width + x]) << "pixel (" << x << ", " << y << ")";
}

TEST(PngWriter, StopsAtTheFirstWriteThatFails)
{
    const uint32_t width = 700;
    const uint32_t height = 1500;
    const std::vector<uint32_t> pixels = Pixels(width, height);
    int writes = 0;
    EXPECT_TRUE(WritePng(pixels.data(), width, height, [&](const uint8_t*, size_t) { return ++writes > 0; }));
    ASSERT_GE(writes, 5) << "the signature, IHDR, more than one IDAT and IEND";

    // With failing at 3, calls 1 and 2 succeed and call 3 fails. The count must then still be 3,
    // which shows that nothing was written after the failure.
    for (int failing = 1; failing <= writes; ++failing) {
        int calls = 0;
        EXPECT_FALSE(WritePng(pixels.data(), width, height, [&](const uint8_t*, size_t) { return ++calls != failing; }))
            << "write " << failing;
        EXPECT_EQ(calls, failing);
    }
}

} // namespace
