// What the headless renderer is asked to draw, read from its command line.
#pragma once

#include "fractal/fields/field_texts.h"
#include "fractal/kernels/kernel_choice.h"
#include "tools/film/film_request.h"
#include "fractal/fields/views.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct RenderRequest {
    View view = View::Mandelbrot;
    ViewFields fields;
    PictureSize size{};
    std::string output;
    bool reportTime = false;
    std::optional<Kernel> kernel; // none: the best the processor offers
    std::optional<FilmRequest> film;
};

// What the command line asks for instead of a picture.
enum class RenderInfo { Help, Version };

// The request, what is asked for instead, or the one-line reason why the arguments make neither.
std::variant<RenderRequest, RenderInfo, std::string> ParseRenderRequest(const std::vector<std::string>& arguments);

// The text that --help shows: usage, views, fields, options and an example.
std::string RenderHelp();

// A text quoted in an error line: whole when short, a long one cut to its two ends.
std::string Quoted(std::string_view text);

// Sets the field of that name; false when the view has none.
bool SetField(ViewFields& fields, const std::string& name, const std::string& text);
// Every field of the view as FIELD=TEXT, in the order the view reads them.
std::vector<std::string> FieldArguments(const ViewFields& fields);

// Reads the request's fields into DrawParams, exactly as the window's button does.
void ReadRequestFields(const RenderRequest& request);

extern const char* const kRenderUsage;
