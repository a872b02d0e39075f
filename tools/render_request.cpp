// Reading the headless renderer's command line into a render request.
#include "render_request.h"

#include <charconv>
#include <utility>

const char* const kRenderUsage =
    "usage: kvirlamo-render mandelbrot|julia|dragon [FIELD=TEXT ...] [--size WxH] [--time] "
    "[--kernel scalar|baseline|sse2|avx2|avx512|neon] -o FILE.png";

namespace {

template <typename Fields>
using FieldTable = std::vector<std::pair<const char*, std::string Fields::*>>;

const FieldTable<MandelbrotFields> kMandelbrotFieldNames = {{"X0", &MandelbrotFields::X0},
                                                            {"X1", &MandelbrotFields::X1},
                                                            {"Y0", &MandelbrotFields::Y0},
                                                            {"Y1", &MandelbrotFields::Y1},
                                                            {"adderEd", &MandelbrotFields::adderEd}};
const FieldTable<JuliaFields> kJuliaFieldNames = {{"P", &JuliaFields::P},
                                                  {"Q", &JuliaFields::Q},
                                                  {"N", &JuliaFields::N},
                                                  {"Jaddered", &JuliaFields::Jaddered}};
const FieldTable<DragonFields> kDragonFieldNames = {{"Pd", &DragonFields::Pd},
                                                    {"Qd", &DragonFields::Qd},
                                                    {"Daddered", &DragonFields::Daddered}};

template <typename Fields>
bool SetField(Fields& fields, const FieldTable<Fields>& names, const std::string& name, const std::string& text)
{
    for (const auto& [fieldName, member] : names)
        if (name == fieldName) {
            fields.*member = text;
            return true;
        }
    return false;
}

const FieldTable<MandelbrotFields>& FieldNames(const MandelbrotFields&)
{
    return kMandelbrotFieldNames;
}

const FieldTable<JuliaFields>& FieldNames(const JuliaFields&)
{
    return kJuliaFieldNames;
}

const FieldTable<DragonFields>& FieldNames(const DragonFields&)
{
    return kDragonFieldNames;
}

void ReadFields(const MandelbrotFields& fields)
{
    ReadMandelbrotFields(fields);
}

void ReadFields(const JuliaFields& fields)
{
    ReadJuliaFields(fields);
}

void ReadFields(const DragonFields& fields)
{
    ReadDragonFields(fields);
}

bool SetField(RenderRequest& request, const std::string& name, const std::string& text)
{
    return std::visit([&](auto& fields) { return SetField(fields, FieldNames(fields), name, text); },
                      request.fields);
}

constexpr uint32_t kLargestSide = 16384;

std::optional<uint32_t> ParseSide(std::string_view text)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > kLargestSide)
        return std::nullopt;
    return value;
}

std::optional<PictureSize> ParseSize(const std::string& text)
{
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    const auto width = ParseSide(std::string_view(text).substr(0, x));
    const auto height = ParseSide(std::string_view(text).substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return PictureSize{*width, *height};
}

} // namespace

std::variant<RenderRequest, std::string> ParseRenderRequest(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return std::string("no view given; ") + kRenderUsage;
    RenderRequest request;
    const std::string& view = arguments[0];
    if (view == "mandelbrot") {
        request.view = View::Mandelbrot;
        request.fields = MandelbrotFields{};
    } else if (view == "julia") {
        request.view = View::Julia;
        request.fields = JuliaFields{};
    } else if (view == "dragon") {
        request.view = View::Dragon;
        request.fields = DragonFields{};
    } else {
        return "unknown view '" + view + "': choose mandelbrot, julia or dragon";
    }
    request.size = StoredPictureSize(request.view);

    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "-o" || argument == "--size" || argument == "--kernel") {
            if (!hasValue)
                return argument + " needs a value; " + kRenderUsage;
            const std::string& value = arguments[++i];
            if (argument == "-o") {
                request.output = value;
            } else if (argument == "--kernel") {
                request.kernel = KernelNamed(value);
                if (!request.kernel)
                    return "unknown kernel '" + value + "': choose scalar, baseline, avx2 or avx512";
            } else if (const auto size = ParseSize(value)) {
                request.size = *size;
            } else {
                return "size '" + value + "' is not WIDTHxHEIGHT with sides from 1 to " +
                       std::to_string(kLargestSide);
            }
        } else if (argument == "--time") {
            request.reportTime = true;
        } else if (const size_t equals = argument.find('='); equals != std::string::npos && argument[0] != '-') {
            const std::string name = argument.substr(0, equals);
            if (!SetField(request, name, argument.substr(equals + 1)))
                return "the " + view + " view has no field '" + name + "'";
        } else {
            return "unknown argument '" + argument + "'; " + kRenderUsage;
        }
    }
    if (request.output.empty())
        return std::string("no output file given; ") + kRenderUsage;
    return request;
}

void ReadRequestFields(const RenderRequest& request)
{
    std::visit([](const auto& fields) { ReadFields(fields); }, request.fields);
}
