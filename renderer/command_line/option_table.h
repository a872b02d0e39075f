// The renderer's options, each declared once: its form, the commands that take it, how its value is
// read and its help. The usage line, --help and the checks of the command line are made from them.
#pragma once

#include "renderer/film/film_request.h"
#include "renderer/parts/join_run.h"
#include "renderer/picture/picture_request.h"
#include "renderer/serve/serve_request.h"
#include "renderer/tiles/tiles_request.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a command draws or does; an option names those that take it.
enum CommandMode : unsigned {
    kWholePicture = 1,
    kPartOfPicture = 2,
    kFilm = 4,
    kJoin = 8,
    kServe = 16,
    kTiles = 32,
};
inline constexpr unsigned kDrawing = kWholePicture | kPartOfPicture | kFilm;
// A pyramid of tiles is drawn as pictures: it takes every option of a picture or a part.
inline constexpr unsigned kTakenByTiles = kWholePicture | kPartOfPicture;

// What the command line asks for, filled in option by option.
struct CommandDraft {
    PictureRequest picture; // the picture, the part, or the first frame of a film and how frames are drawn
    FilmRequest film;       // a film's own settings; its first frame is `picture`
    JoinRequest join;
    ServeRequest serve; // its workers are taken from `picture`'s
    bool windowFallbacks = false; // a field that is no number takes the window's fallback
    // --center X,Y and --width W, which make the Mandelbrot window's edges once the size is known.
    std::optional<std::pair<std::string, std::string>> center;
    std::optional<std::string> width;
    bool tiles = false;           // of a pyramid of tiles: -o names its folder, --part divides its tiles
};

struct Option {
    std::string_view name;  // "--size"
    std::string_view value; // the value's name in the usage and help ("WIDTH[xHEIGHT]"); empty for a flag
    unsigned modes;         // the CommandModes that take it
    unsigned makes;         // the CommandMode that giving it chooses; 0 for none
    bool repeatable;
    std::string help; // its lines in --help
    // Reads the value ("" for a flag) into the draft; the one-line reason when it cannot.
    std::function<std::optional<std::string>(CommandDraft& draft, const std::string& value)> read;
};

inline constexpr uint32_t kLargestSide = 1000000;

// Every option, in the order in which they are read: the size before the part, whose count it bounds.
const std::vector<Option>& RenderOptions();

// Sets the named field's text; the reason when the view has no such field.
std::optional<std::string> SetNamedField(View view, ViewFields& fields, const std::string& name,
                                         const std::string& text);
