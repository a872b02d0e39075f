// Tests of the check that a file is a complete and undamaged PNG as the renderer writes it: the file
// as written passes, and each damage, each other text, size or ending fails it.
#include "renderer/png/png_check.h"

#include "renderer/png/png_stream.h"

#include <QTemporaryDir>

#include <zlib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 61;
constexpr uint32_t kHeight = 47;
// One ASCII text and one UTF-8 text, so that a file holds a tEXt and an iTXt chunk. The damage to
// a text below looks for the tEXt one.
const std::vector<PngText> kTexts{{"Software", "kvirlamo-render 1.0", false}, {"Comment", "\xC3\xA5", true}};

std::vector<uint8_t> PngOf(uint32_t height, StreamEnd end)
{
    std::vector<uint32_t> pixels(size_t(kWidth) * height);
    // Runs of nine equal pixels, opaque. Pixels 0 to 8 are 0xFF000000, and pixels 9 to 17 are
    // 0xFF3779B1, the low 24 bits of the multiplier.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000 | uint32_t(i / 9 * 2654435761u & 0xFFFFFF);
    std::vector<uint8_t> file;
    PngStream stream(
        [&](const uint8_t* bytes, size_t size) {
            file.insert(file.end(), bytes, bytes + size);
            return true;
        },
        kWidth, height, kTexts, end, 2);
    EXPECT_TRUE(stream.AddRows(pixels.data(), height) && stream.Finish());
    return file;
}

// Where the data of the file's first chunk of the type starts, and its length.
std::pair<size_t, uint32_t> ChunkData(const std::vector<uint8_t>& file, const std::string& type)
{
    // Searches for the four letters of the type instead of walking the chunks, so the type must be
    // in the file and its letters must not occur earlier in other data. The length stands in the
    // four bytes before the type, the data right after it.
    const size_t at = std::string(file.begin(), file.end()).find(type);
    return {at + 4, BigEndian(file.data() + at - 4)};
}

// Changes the data of the file's first chunk of the type, and makes its CRC right again.
void RewriteChunk(std::vector<uint8_t>& file, const std::string& type, const std::function<void(uint8_t*)>& change)
{
    const auto [data, length] = ChunkData(file, type);
    change(file.data() + data);
    // A PNG chunk's CRC covers its type and data but not its length, so it starts four bytes
    // before the data and is stored directly behind it.
    PutBigEndian(file.data() + data + length, uint32_t(crc32(0, file.data() + data - 4, length + 4)));
}

class PngCheck : public ::testing::Test {
protected:
    bool IsComplete(const std::vector<uint8_t>& file, uint32_t height = kHeight,
                    const std::vector<PngText>& texts = kTexts, StreamEnd end = StreamEnd::Whole)
    {
        const std::string path = dir.filePath("f.png").toStdString();
        // The stream is a temporary: it is destroyed at the end of this statement, which flushes
        // and closes the file before the check opens it. Each call overwrites the same f.png.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), long(file.size()));
        return IsCompletePng(path, kWidth, height, texts, end);
    }

    QTemporaryDir dir;
};

TEST_F(PngCheck, TakesThePngAsWrittenWholeOrJoinable)
{
    EXPECT_TRUE(IsComplete(PngOf(kHeight, StreamEnd::Whole)));
    EXPECT_TRUE(IsComplete(PngOf(kHeight, StreamEnd::Joinable), kHeight, kTexts, StreamEnd::Joinable));
}

TEST_F(PngCheck, RefusesAFileDamagedAnywhere)
{
    const std::vector<uint8_t> written = PngOf(kHeight, StreamEnd::Whole);
    // Offset and length are taken from the undamaged file and hold for its copies too. The
    // Adler-32 case counts on all the image data lying in this one IDAT, whose last four bytes are
    // then the checksum.
    const auto [data, length] = ChunkData(written, "IDAT");
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } damages[] = {
        {"a byte of the image data", [&](std::vector<uint8_t>& f) { f[data + length / 2] ^= 0x01; }},
        {"a byte of the image data, its CRC made right",
         [&](std::vector<uint8_t>& f) { RewriteChunk(f, "IDAT", [&](uint8_t* d) { d[length / 2] ^= 0x01; }); }},
        {"the Adler-32, its CRC made right",
         [&](std::vector<uint8_t>& f) { RewriteChunk(f, "IDAT", [&](uint8_t* d) { d[length - 1] ^= 0x01; }); }},
        {"a byte of a text", [&](std::vector<uint8_t>& f) { f[ChunkData(f, "tEXt").first + 2] ^= 0x20; }},
        {"cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() - 5); }},
        {"bytes after its end", [](std::vector<uint8_t>& f) { f.push_back(0); }},
        {"no PNG", [](std::vector<uint8_t>& f) { f[1] = 'Q'; }},
    };
    for (const auto& [what, damage] : damages) {
        // Every damage starts from a fresh copy, so that each has to be noticed by itself.
        std::vector<uint8_t> file = written;
        damage(file);
        EXPECT_FALSE(IsComplete(file)) << what;
    }
}

// A file of fewer rows whose header claims the height: the check counts the inflated rows.
TEST_F(PngCheck, RefusesImageDataOfFewerRowsThanTheHeight)
{
    std::vector<uint8_t> file = PngOf(kHeight - 1, StreamEnd::Whole);
    // The height follows the four bytes of the width in IHDR. With 47 written there and a right
    // CRC, only the 46 rows of image data give the file away.
    RewriteChunk(file, "IHDR", [](uint8_t* header) { PutBigEndian(header + 4, kHeight); });
    EXPECT_FALSE(IsComplete(file));
}

TEST_F(PngCheck, RefusesAnotherSizeTextVersionOrEnding)
{
    const std::vector<uint8_t> file = PngOf(kHeight, StreamEnd::Whole);
    std::vector<PngText> otherVersion = kTexts;
    otherVersion[0].text = "kvirlamo-render 1.1";
    EXPECT_FALSE(IsComplete(file, kHeight + 1)) << "another height";
    EXPECT_FALSE(IsComplete(file, kHeight, otherVersion)) << "another version";
    // The file still holds the UTF-8 comment, which the expected texts no longer name.
    EXPECT_FALSE(IsComplete(file, kHeight, {kTexts[0]})) << "a text more";
    EXPECT_FALSE(IsComplete(file, kHeight, kTexts, StreamEnd::Joinable)) << "not a part's ending";
}

} // namespace
