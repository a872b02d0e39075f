// What every PNG that the renderer writes records in its text chunks.
#include "picture_record.h"

#include <algorithm>
#include <cstdio>

namespace {

// tEXt holds Latin-1, which ASCII is; any other text goes into iTXt as UTF-8. (Viewers show tEXt
// more often than iTXt.)
PngText TextChunk(std::string_view keyword, const std::string& text)
{
    const bool ascii = std::ranges::all_of(text, [](char c) { return uint8_t(c) < 0x80; });
    return {std::string(keyword), text, !ascii};
}

} // namespace

std::vector<PngText> TextsOf(const PictureRecord& record)
{
    std::vector<PngText> texts{TextChunk(kSoftwareKeyword, record.software),
                               TextChunk(kPictureKeyword, record.picture)};
    if (record.part)
        texts.push_back(TextChunk(kPartKeyword, PartText(*record.part)));
    return texts;
}

std::string PartText(const PicturePart& part)
{
    return "part " + std::to_string(part.index) + "/" + std::to_string(part.count) + ": rows " +
           std::to_string(part.rows.first) + "-" + std::to_string(part.rows.End() - 1) + " of " +
           std::to_string(part.height);
}

std::optional<PicturePart> ParsePartText(std::string_view text)
{
    PicturePart part;
    uint32_t last = 0;
    int length = 0;
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "part %u/%u: rows %u-%u of %u%n", &part.index, &part.count, &part.rows.first, &last,
                    &part.height, &length) != 5 ||
        size_t(length) != copy.size())
        return std::nullopt;
    if (part.count == 0 || part.count > part.height || part.index >= part.count || part.rows.first > last ||
        last >= part.height)
        return std::nullopt;
    part.rows.count = last - part.rows.first + 1;
    if (PartText(part) != copy) // no signs, spaces or leading zeros that sscanf lets through
        return std::nullopt;
    return part;
}

std::string CropText(const PictureCrop& crop)
{
    return std::to_string(crop.x) + " " + std::to_string(crop.y) + " " + std::to_string(crop.width) + " " +
           std::to_string(crop.height);
}

PngText CropChunk(const PictureCrop& crop)
{
    return TextChunk(kCropKeyword, CropText(crop));
}
