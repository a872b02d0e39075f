// Tests of joining parts into the whole picture: parts in any order give the one-run picture's pixels
// in a valid stream, and each fault of a part (missing, repeated, overlapping, of another picture,
// truncated, damaged, not a part) is named with its file.
#include "renderer/parts/part_join.h"

#include "renderer/picture/picture_record.h"

#include <QImage>
#include <QTemporaryDir>

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 301;
constexpr uint32_t kHeight = 97;
const std::string kPicture = "test --size 301x97";

std::vector<uint32_t> Pixels(uint32_t seed)
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            pixels[size_t(y) * kWidth + x] = 0xFF000000 | ((x / 5 * 2654435761u + y * 40503u + seed) & 0xFFFFFF);
    return pixels;
}

std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void Store(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

class PngJoin : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    // Part `index` of `count` of the picture, as the renderer writes it.
    std::string WritePart(const std::string& name, uint32_t index, uint32_t count, uint32_t seed = 0,
                          const std::string& picture = kPicture)
    {
        const std::vector<uint32_t> pixels = Pixels(seed);
        const RowRange rows = PartRows(kHeight, index, count);
        std::vector<uint8_t> file;
        PngStream stream(
            [&](const uint8_t* bytes, size_t size) {
                file.insert(file.end(), bytes, bytes + size);
                return true;
            },
            kWidth, rows.count, TextsOf({"kvirlamo-render test", picture, PicturePart{index, count, rows, kHeight}}),
            StreamEnd::Joinable, 2);
        EXPECT_TRUE(stream.AddRows(pixels.data() + size_t(rows.first) * kWidth, rows.count) && stream.Finish());
        Store(Path(name), file);
        return Path(name);
    }

    std::vector<std::string> WriteParts(uint32_t count)
    {
        std::vector<std::string> paths;
        for (uint32_t index = 0; index < count; ++index)
            paths.push_back(WritePart("p" + std::to_string(index) + "of" + std::to_string(count) + ".png", index, count));
        return paths;
    }

    // The join's fault, or "" when it joined them.
    std::string Fault(const std::vector<std::string>& parts)
    {
        std::vector<uint8_t> joined;
        const auto fault = JoinParts(parts, [&](const uint8_t* bytes, size_t size) {
            joined.insert(joined.end(), bytes, bytes + size);
            return true;
        });
        return fault ? *fault : "";
    }

    QTemporaryDir dir;
};

TEST_F(PngJoin, JoinsPartsGivenInAnyOrderIntoTheOneRunPicture)
{
    const std::vector<uint32_t> pixels = Pixels(0);
    std::vector<uint8_t> whole;
    ASSERT_TRUE(WritePng(pixels.data(), kWidth, kHeight, [&](const uint8_t* bytes, size_t size) {
        whole.insert(whole.end(), bytes, bytes + size);
        return true;
    }, 2));
    const QImage expected = QImage::fromData(whole.data(), int(whole.size()), "PNG");
    std::mt19937 shuffle(18);
    for (const uint32_t count : {1u, 2u, 7u, 8u}) {
        std::vector<std::string> parts = WriteParts(count);
        std::ranges::shuffle(parts, shuffle);
        std::vector<uint8_t> joined;
        const auto fault = JoinParts(parts, [&](const uint8_t* bytes, size_t size) {
            joined.insert(joined.end(), bytes, bytes + size);
            return true;
        });
        ASSERT_FALSE(fault) << *fault;
        const QImage image = QImage::fromData(joined.data(), int(joined.size()), "PNG");
        EXPECT_EQ(image, expected) << count << " parts";
        EXPECT_EQ(image.text("Kvirlamo picture").toStdString(), kPicture);
        EXPECT_EQ(image.text("Software").toStdString(), "kvirlamo-render test");
        EXPECT_TRUE(image.text("Kvirlamo part").isEmpty());
    }
}

TEST_F(PngJoin, NamesTheFileAndTheFaultOfEachBadSetOfParts)
{
    const std::vector<std::string> four = WriteParts(4);
    const std::vector<std::string> three = WriteParts(3);
    const std::string other = WritePart("other.png", 2, 4, 0, "test --size 301x97 X0=1");
    const std::string otherPixels = WritePart("otherpixels.png", 2, 4, 7);

    std::vector<uint8_t> bytes = Bytes(four[2]);
    Store(Path("truncated.png"), std::vector<uint8_t>(bytes.begin(), bytes.end() - 300));
    std::vector<uint8_t> crc = bytes;
    crc[crc.size() / 2] ^= 0x10;
    Store(Path("crc.png"), crc);
    // A data byte changed and its chunk's CRC made right again: only the Adler-32 or the deflate data
    // shows the fault.
    std::vector<uint8_t> data = bytes;
    const size_t idat = std::string(data.begin(), data.end()).find("IDAT");
    const uint32_t length = uint32_t(data[idat - 4]) << 24 | uint32_t(data[idat - 3]) << 16 |
                            uint32_t(data[idat - 2]) << 8 | data[idat - 1];
    data[idat + 4 + length - 20] ^= 0x01;
    const uLong fixed = crc32(0, data.data() + idat, uInt(length + 4));
    for (int i = 0; i < 4; ++i)
        data[idat + 4 + length + size_t(i)] = uint8_t(fixed >> (24 - 8 * i));
    Store(Path("adler.png"), data);
    std::vector<uint8_t> end = bytes; // its IEND chunk's length made 2 GB
    std::ranges::copy(std::initializer_list<uint8_t>{0x7F, 0xFF, 0xFF, 0xF0}, end.end() - 12);
    Store(Path("end.png"), end);
    std::vector<uint8_t> whole;
    const std::vector<uint32_t> pixels = Pixels(0);
    WritePng(pixels.data(), kWidth, kHeight, [&](const uint8_t* b, size_t n) {
        whole.insert(whole.end(), b, b + n);
        return true;
    }, 2, TextsOf({"kvirlamo-render test", kPicture, std::nullopt}));
    Store(Path("whole.png"), whole);
    Store(Path("text.png"), {'h', 'e', 'l', 'l', 'o'});

    const struct {
        const char* what;
        std::vector<std::string> parts;
        std::string said;
    } cases[] = {
        {"a missing part", {four[0], four[1], four[3]}, "no part has the rows 48-71 of the picture of '"},
        {"a missing last part", {four[1], four[0]}, "no part has the rows 48-96"},
        {"a repeated part", {four[0], four[1], four[1], four[2], four[3]}, "': repeats the part '"},
        {"overlapping parts", {four[0], four[1], three[1], four[3]}, "p1of3.png': its rows 32-63 overlap those of '"},
        {"a part of another picture", {four[0], four[1], other, four[3]}, "other.png': is a part of another picture"},
        {"a truncated part", {four[0], four[1], Path("truncated.png"), four[3]}, "truncated.png': is truncated"},
        {"a damaged chunk", {four[0], four[1], Path("crc.png"), four[3]}, "crc.png': is damaged: the CRC of its IDAT"},
        {"damaged image data", {four[0], four[1], Path("adler.png"), four[3]}, "adler.png': is damaged"},
        {"an end chunk with data", {four[0], four[1], Path("end.png"), four[3]}, "end.png': is damaged: its IEND"},
        {"a whole picture", {Path("whole.png")}, "whole.png': is not a part of a picture"},
        {"no PNG", {four[0], Path("text.png")}, "text.png': is not a PNG"},
        {"no file", {four[0], Path("none.png")}, "none.png': cannot be opened: No such file or directory"},
    };
    for (const auto& [what, parts, said] : cases)
        EXPECT_NE(Fault(parts).find(said), std::string::npos) << what << ": " << Fault(parts);
    EXPECT_EQ(Fault({four[0], four[1], otherPixels, four[3]}), "") << "other pixels of the same picture join";
}

} // namespace
