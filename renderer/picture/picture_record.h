// What every PNG that the renderer writes records in its text chunks: the program and its version,
// the view, every field's text and the size, and for a part its rows.
#pragma once

#include "renderer/picture/picture_bands.h"
#include "renderer/png/png_container.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kSoftwareKeyword = "Software";
inline constexpr std::string_view kPictureKeyword = "Kvirlamo picture";
inline constexpr std::string_view kPartKeyword = "Kvirlamo part";
inline constexpr std::string_view kCropKeyword = "Kvirlamo crop";

struct PicturePart {
    uint32_t index = 0; // from 0
    uint32_t count = 1;
    RowRange rows;
    uint32_t height = 0; // of the whole picture

    bool operator==(const PicturePart&) const = default;
};

// A tile of a pyramid: the piece of its level's picture that it holds.
struct PictureCrop {
    uint32_t x = 0; // its left column and top row in the picture
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const PictureCrop&) const = default;
};

struct PictureRecord {
    std::string software; // the program and its version
    std::string picture;  // the view, every field as FIELD=TEXT and the size, as its command line
    std::optional<PicturePart> part;
};

// Software and Kvirlamo picture always, Kvirlamo part for a part.
std::vector<PngText> TextsOf(const PictureRecord& record);

// The text of a part's chunk ("part 3/8: rows 1824-2431 of 4864"), and back; none when it is not one.
std::string PartText(const PicturePart& part);
std::optional<PicturePart> ParsePartText(std::string_view text);

// The text of a tile's crop ("x y width height", as vips crop takes them), and its chunk, which a tile
// records after those of TextsOf.
std::string CropText(const PictureCrop& crop);
PngText CropChunk(const PictureCrop& crop);
