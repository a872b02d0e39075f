// What the headless renderer is asked to draw, read from its command line.
#pragma once

#include "fractal/field_texts.h"
#include "fractal/kernels/kernel_choice.h"
#include "fractal/views.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct RenderRequest {
    View view = View::Mandelbrot;
    std::variant<MandelbrotFields, JuliaFields, DragonFields> fields;
    PictureSize size{};
    std::string output;
    bool reportTime = false;
    std::optional<Kernel> kernel; // none: the best the processor offers
};

// The request, or the one-line reason why the arguments do not make one.
std::variant<RenderRequest, std::string> ParseRenderRequest(const std::vector<std::string>& arguments);

// Reads the request's fields into DrawParams, exactly as the window's button does.
void ReadRequestFields(const RenderRequest& request);

extern const char* const kRenderUsage;
