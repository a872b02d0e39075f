// Tests of joining parts into the whole picture: parts in any order give the one-run picture's pixels
// in a stream that zlib itself accepts, and each fault of a set of parts (missing, repeated,
// overlapping, of another picture or version, truncated, damaged, not a part) is named with its file.
#include "renderer/parts/part_join.h"

#include "renderer/picture/picture_record.h"
#include "renderer/png/png_check.h"
#include "renderer/png/png_stream.h"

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

// 97 rows divide evenly by none of the part counts used with this height except 1, so the parts
// differ in height: of four, the first three have 24 rows and the last 25.
constexpr uint32_t kWidth = 301;
constexpr uint32_t kHeight = 97;
const std::string kPicture = "test --size 301x97";
const std::string kSoftware = "kvirlamo-render test";

std::vector<uint32_t> Pixels(uint32_t seed, uint32_t height = kHeight)
{
    std::vector<uint32_t> pixels(size_t(kWidth) * height);
    // Five neighbouring pixels share a colour, and each row is shifted by its own amount, so a row
    // joined in the wrong place changes the picture. The alpha byte is always opaque; the unsigned
    // products may wrap.
    for (uint32_t y = 0; y < height; ++y)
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
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anyone reads it. An earlier file of that name is replaced.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// What a part is of, beyond its place: the picture's pixels, text, height and program.
struct PartOf {
    // The seed changes only the pixels and is written in no text of the file, unlike the three
    // fields below.
    uint32_t seed = 0;
    std::string picture = kPicture;
    std::string software = kSoftware;
    uint32_t height = kHeight;
};

class PartJoin : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    // Part `index` of `count` of the picture, as the renderer writes it.
    std::string WritePart(const std::string& name, uint32_t index, uint32_t count, const PartOf& of = {})
    {
        // The whole picture is made and only the part's rows are taken from it, so parts of one
        // PartOf fit together exactly. Part 2 of 4 starts at row 48, which is pixel 48 * 301 =
        // 14448.
        const std::vector<uint32_t> pixels = Pixels(of.seed, of.height);
        const RowRange rows = PartRows(of.height, index, count);
        std::vector<uint8_t> file;
        // The PNG's own height is that of the part; the place in the picture and the full height
        // travel in the texts.
        PngStream stream(
            [&](const uint8_t* bytes, size_t size) {
                file.insert(file.end(), bytes, bytes + size);
                return true;
            },
            kWidth, rows.count, TextsOf({of.software, of.picture, PicturePart{index, count, rows, of.height}}),
            StreamEnd::Joinable, 2);
        EXPECT_TRUE(stream.AddRows(pixels.data() + size_t(rows.first) * kWidth, rows.count) && stream.Finish());
        Store(Path(name), file);
        return Path(name);
    }

    std::vector<std::string> WriteParts(uint32_t count, const PartOf& of = {})
    {
        std::vector<std::string> paths;
        for (uint32_t index = 0; index < count; ++index) {
            // Built by appending: GCC 12 warns falsely (-Wrestrict) on a chain of string additions.
            std::string name = "p";
            // The name holds the count and the height, so that sets written into one folder do not
            // overwrite each other. A case below looks for "p1of3-97.png" by this pattern.
            name.append(std::to_string(index)).append("of").append(std::to_string(count));
            name.append("-").append(std::to_string(of.height)).append(".png");
            paths.push_back(WritePart(name, index, count, of));
        }
        return paths;
    }

    // The joined file, stored as joined.png; or the join's fault as "PATH: DETAIL".
    std::string Join(const std::vector<std::string>& parts)
    {
        std::vector<uint8_t> joined;
        const auto fault = JoinParts(parts, [&](const uint8_t* bytes, size_t size) {
            joined.insert(joined.end(), bytes, bytes + size);
            return true;
        });
        // Stored even after a fault, with whatever bytes had come out by then, so joined.png is of
        // use only when the result is "".
        Store(Path("joined.png"), joined);
        return fault ? fault->path + ": " + fault->detail : "";
    }

    QTemporaryDir dir;
};

// The zlib stream of the file's image data, its chunks read (and their CRCs checked) one after another.
std::vector<uint8_t> ZlibStreamOf(const std::string& path)
{
    std::vector<uint8_t> stream;
    const auto take = [&](std::span<const uint8_t> bytes) { stream.insert(stream.end(), bytes.begin(), bytes.end()); };
    ReadImageData(ReadPngStart(path), take, [] {});
    return stream;
}

TEST_F(PartJoin, JoinsPartsGivenInAnyOrderIntoTheOneRunPictureInAStreamThatZlibAccepts)
{
    const std::vector<uint32_t> pixels = Pixels(0);
    std::vector<uint8_t> whole;
    ASSERT_EQ(WritePng(pixels.data(), kWidth, kHeight, [&](const uint8_t* bytes, size_t size) {
        whole.insert(whole.end(), bytes, bytes + size);
        return true;
    }, 2), std::nullopt);
    const QImage expected = QImage::fromData(whole.data(), int(whole.size()), "PNG");
    // A fixed seed gives the same orders on every run with the same library.
    std::mt19937 shuffle(18);
    for (const uint32_t count : {1u, 2u, 7u, 8u}) {
        std::vector<std::string> parts = WriteParts(count);
        std::ranges::shuffle(parts, shuffle);
        ASSERT_EQ(Join(parts), "");
        const QImage image(QString::fromStdString(Path("joined.png")));
        // The comparison is of the image contents: expected was written without texts, while the
        // joined picture carries two.
        EXPECT_EQ(image, expected) << count << " parts";
        // A PNG decoder takes a wrong Adler-32; zlib does not.
        const std::vector<uint8_t> stream = ZlibStreamOf(Path("joined.png"));
        // A row is one filter byte and 3 bytes a pixel: 904 bytes, or 87688 for 97 rows. The spare
        // byte lets a stream that is one byte too long show up in the length; a longer one makes
        // uncompress fail.
        std::vector<uint8_t> rows(size_t(kWidth * 3 + 1) * kHeight + 1);
        uLongf length = rows.size();
        EXPECT_EQ(uncompress(rows.data(), &length, stream.data(), uLong(stream.size())), Z_OK) << count << " parts";
        EXPECT_EQ(length, rows.size() - 1) << count << " parts";
        EXPECT_EQ(image.text("Kvirlamo picture").toStdString(), kPicture);
        EXPECT_EQ(image.text("Software").toStdString(), kSoftware);
        EXPECT_TRUE(image.text("Kvirlamo part").isEmpty());
    }
}

TEST_F(PartJoin, NamesTheFileAndTheFaultOfEachBadSetOfParts)
{
    const std::vector<std::string> four = WriteParts(4);
    const std::vector<std::string> three = WriteParts(3);
    // Five rows in five parts give one row each, for the message that names a single row.
    const std::vector<std::string> fiveRows = WriteParts(5, {.height = 5});
    // This part and the next two take the place of four[2], each differing from it in one field
    // only.
    const std::string other = WritePart("other.png", 2, 4, {.picture = "test --size 301x97 X0=1"});
    const std::string otherVersion = WritePart("otherversion.png", 2, 4, {.software = "kvirlamo-render 0.1"});
    const std::string otherPixels = WritePart("otherpixels.png", 2, 4, {.seed = 7});

    std::vector<uint8_t> bytes = Bytes(four[2]);
    // The IEND chunk is the last 12 bytes, so cutting 300 removes it and reaches well into what
    // comes before.
    Store(Path("truncated.png"), std::vector<uint8_t>(bytes.begin(), bytes.end() - 300));
    std::vector<uint8_t> crc = bytes;
    // One bit is flipped in the middle of the file, which falls within the image data, and the
    // chunk's CRC is left as it was.
    crc[crc.size() / 2] ^= 0x10;
    Store(Path("crc.png"), crc);
    // A data byte changed and its chunk's CRC made right again: only the Adler-32 or the deflate data
    // shows the fault.
    std::vector<uint8_t> data = bytes;
    // The string is built from iterators, so zero bytes do not end the search. In a PNG chunk the
    // big-endian length stands in the 4 bytes before the type, the data after the type, and the
    // CRC after the data.
    const size_t idat = std::string(data.begin(), data.end()).find("IDAT");
    const uint32_t length = uint32_t(data[idat - 4]) << 24 | uint32_t(data[idat - 3]) << 16 |
                            uint32_t(data[idat - 2]) << 8 | data[idat - 1];
    // The data starts at idat + 4, so this is the 20th byte from its end.
    data[idat + 4 + length - 20] ^= 0x01;
    // A chunk's CRC covers its type and data but not its length, hence length + 4 bytes from the
    // type on. It is stored high byte first: the shifts are 24, 16, 8 and 0.
    const uLong fixed = crc32(0, data.data() + idat, uInt(length + 4));
    for (int i = 0; i < 4; ++i)
        data[idat + 4 + length + size_t(i)] = uint8_t(fixed >> (24 - 8 * i));
    Store(Path("adler.png"), data);
    std::vector<uint8_t> end = bytes; // its IEND chunk's length made 2 GB
    // The length is the first field of the 12-byte IEND chunk. 0x7FFFFFF0 is still within PNG's
    // limit of 2^31 - 1, so the reader has to refuse it because an IEND chunk holds no data.
    std::ranges::copy(std::initializer_list<uint8_t>{0x7F, 0xFF, 0xFF, 0xF0}, end.end() - 12);
    Store(Path("end.png"), end);
    std::vector<uint8_t> whole;
    const std::vector<uint32_t> pixels = Pixels(0);
    // This picture has the same program and picture texts as the parts but no place in a whole, so
    // that alone makes it unfit for a join.
    WritePng(pixels.data(), kWidth, kHeight, [&](const uint8_t* b, size_t n) {
        whole.insert(whole.end(), b, b + n);
        return true;
    }, 2, TextsOf({kSoftware, kPicture, std::nullopt}));
    Store(Path("whole.png"), whole);
    Store(Path("text.png"), {'h', 'e', 'l', 'l', 'o'});

    // Four parts hold the rows 0-23, 24-47, 48-71 and 72-96; of three, the first two hold 0-31 and
    // 32-63. So three[0] followed by four[2] leaves 32-47 open, which is no part of either set,
    // and three[1] runs into both four[1] and four[3]'s neighbour rows from 32 on.
    const struct {
        const char* what;
        std::vector<std::string> parts;
        // A piece of the expected "PATH: DETAIL". One that begins with a file name also checks
        // which file is blamed; one that begins with ": " leaves the file open.
        std::string said;
    } cases[] = {
        {"a missing part", {four[0], four[1], four[3]}, ": part 2/4 (rows 48-71) of the picture of '"},
        {"missing last parts", {four[1], four[0]}, ": parts 2-3/4 (rows 48-96) of the picture of '"},
        {"a missing last one-row part", {fiveRows[0], fiveRows[1], fiveRows[2], fiveRows[3]}, ": part 4/5 (row 4)"},
        {"rows of no whole part missing", {three[0], four[2], four[3]}, ": no part has the rows 32-47 of the picture"},
        {"a repeated part", {four[0], four[1], four[1], four[2], four[3]}, ": repeats the part '"},
        {"overlapping parts", {four[0], four[1], three[1], four[3]}, "p1of3-97.png: its rows 32-63 overlap those of '"},
        {"a part of another picture", {four[0], four[1], other, four[3]}, "other.png: is a part of another picture"},
        {"a part of another version", {four[0], four[1], otherVersion, four[3]},
         "otherversion.png: was drawn by 'kvirlamo-render 0.1'"},
        {"a truncated part", {four[0], four[1], Path("truncated.png"), four[3]}, "truncated.png: is truncated"},
        {"a damaged chunk", {four[0], four[1], Path("crc.png"), four[3]}, "crc.png: is damaged: the CRC of its IDAT"},
        {"damaged image data", {four[0], four[1], Path("adler.png"), four[3]}, "adler.png: is damaged"},
        {"an end chunk with data", {four[0], four[1], Path("end.png"), four[3]}, "end.png: is damaged: its IEND"},
        {"a whole picture", {Path("whole.png")}, "whole.png: is not a part of a picture"},
        {"no PNG", {four[0], Path("text.png")}, "text.png: is not a PNG"},
        {"no file", {four[0], Path("none.png")}, "none.png: cannot be opened: No such file or directory"},
    };
    for (const auto& [what, parts, said] : cases) {
        const std::string fault = Join(parts);
        EXPECT_NE(fault.find(said), std::string::npos) << what << ": " << fault;
    }
    // The join compares what the texts say, not what was drawn, so a part with another seed
    // passes. This also shows that the refusals of the two parts above came from their texts.
    EXPECT_EQ(Join({four[0], four[1], otherPixels, four[3]}), "") << "other pixels of the same picture join";
}

} // namespace
