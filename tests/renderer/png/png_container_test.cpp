// Tests of the PNG container's pieces that a file from elsewhere reaches: text chunks read back as
// written and refused when malformed, and zlib's faults told as what they are.
#include "renderer/png/png_container.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(PngContainer, ATextChunkReadsBackAsWritten)
{
    for (const PngText& text : {PngText{"Software", "kvirlamo-render 1.0", false}, PngText{"Comment", "", false},
                                PngText{"Kvirlamo picture", "julia N=\xC3\xA5", true}}) {
        const auto read = ParsePngText(text.utf8 ? "iTXt" : "tEXt", PngTextData(text));
        ASSERT_TRUE(read) << text.keyword;
        EXPECT_EQ(*read, text);
    }
}

TEST(PngContainer, ATextChunkWithoutItsPartsHoldsNoText)
{
    const struct {
        const char* type;
        std::string data;
    } malformed[] = {
        {"tEXt", "no keyword end"},
        {"iTXt", std::string("Comment\0\1\0\0\0x", 13)}, // compressed
        {"iTXt", std::string("Comment\0\0\0en", 12)},    // no end of its language tag
        {"iTXt", std::string("Comment\0", 8)},           // no compression flag
        {"zTXt", std::string("Comment\0\0x", 10)},       // not a text chunk that the renderer reads
    };
    for (const auto& [type, data] : malformed)
        EXPECT_FALSE(ParsePngText(type, Bytes(data))) << type << " " << data;
}

// A deflate or inflate that fails for want of memory says so; any other failure says zlib's reason.
TEST(PngContainer, AWriteFaultSaysWhatFailed)
{
    const struct {
        PngFault fault;
        std::string said;
    } faults[] = {
        {PngFault::Refused(), "cannot write 'p.png': No space left on device"},
        {ZlibFault(Z_MEM_ERROR, nullptr), "out of memory while writing 'p.png'"},
        {ZlibFault(Z_STREAM_ERROR, nullptr), "zlib failed while writing 'p.png': stream error"},
        {ZlibFault(Z_BUF_ERROR, "the output ran out"), "zlib failed while writing 'p.png': the output ran out"},
    };
    for (const auto& [fault, said] : faults)
        EXPECT_EQ(WriteFaultMessage(fault, "'p.png'", "No space left on device"), said);
}

} // namespace
