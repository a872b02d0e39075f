// What the headless renderer is asked to do, read from its command line: draw a picture or a part of
// one, or join parts.
#pragma once

#include "renderer/command_line/view_fields.h"

#include "fractal/fields/views.h"
#include "fractal/kernels/kernel_choice.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct PartChoice {
    uint32_t index = 0; // K of --part K/N, from 0
    uint32_t count = 1; // N
};

struct FrameRange {
    uint32_t first = 0;
    uint32_t last = 0; // included
};

// A film: frames from the request's fields to the same fields with the --to texts.
struct FilmRequest {
    uint32_t frames = 0;
    ViewFields last;                                      // the first frame's fields with the --to texts
    std::vector<std::pair<std::string, std::string>> to; // the --to fields and texts, as given
    std::optional<FrameRange> only;                       // none: every frame
    bool listFrames = false;
};

struct RenderRequest {
    View view = View::Mandelbrot;
    ViewFields fields;
    PictureSize size{};
    std::string output;
    bool reportTime = false;
    std::optional<Kernel> kernel;    // none: the best the processor offers
    std::optional<PartChoice> part;  // none: the whole picture
    unsigned threads = 0;            // 0: one per processor that the process may use
    std::optional<FilmRequest> film; // none: one picture
    bool keepExisting = false;       // a part or frame file already complete and of this picture stays
};

struct JoinRequest {
    std::string output;
    std::vector<std::string> parts;
};

// What the command line asks for instead of a picture.
enum class RenderInfo { Help, Version };

// The request, what is asked for instead, or the one-line reason why the arguments make neither.
std::variant<RenderRequest, JoinRequest, RenderInfo, std::string> ParseCommandLine(
    const std::vector<std::string>& arguments);

// The text that --help shows: usage, views, fields and their meaning, options and examples.
std::string RenderHelp();

// A text quoted in an error line: whole when short, a long one cut to its two ends.
std::string Quoted(std::string_view text);

// A word as a shell reads it back: as it is when it holds only safe characters, otherwise quoted.
std::string ShellWord(const std::string& word);

// The command line's words that draw the request's whole picture: the view, every field as
// FIELD=TEXT (quoted for a shell where needed) and the size.
std::string PictureCommand(const RenderRequest& request);

extern const char* const kRenderUsage;
