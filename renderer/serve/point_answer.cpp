// What the explorer's second pane shows of the point under the pointer: its Julia set and its dragon.
#include "point_answer.h"

#include "renderer/picture/picture_request.h"
#include "renderer/serve/json_text.h"

#include "fractal/fields/field_reading.h"

namespace {

// The view's stored fields with the constant's two fields set to the texts of `constant`.
std::string ViewAnswer(View view, std::complex<double> constant, const std::string& output)
{
    ViewFields fields = StoredFields(view);
    const auto facts = FieldFactsOf(view);
    // + 0.0 makes a -0 (as sqrt gives for -0i) a 0.
    const std::string real = RealText(constant.real() + 0.0);
    const std::string imaginary = RealText(constant.imag() + 0.0);
    SetFieldText(fields, facts[0].name, real);
    SetFieldText(fields, facts[1].name, imaginary);
    const std::string command =
        "kvirlamo-render " + PictureCommand({view, fields, StoredPictureSize(view)}) + " -o " + output;
    const std::string texts = JsonObject({{facts[0].name, JsonString(real)}, {facts[1].name, JsonString(imaginary)}});
    return JsonObject({{"fields", texts}, {"command", JsonString(command)}});
}

} // namespace

std::complex<double> DragonConstant(std::complex<double> c)
{
    // The principal square root has a real part >= 0.
    return 1.0 + std::sqrt(1.0 - 4.0 * c);
}

std::string PointAnswer(std::complex<double> c)
{
    return JsonObject({{"julia", ViewAnswer(View::Julia, c, "julia.png")},
                       {"dragon", ViewAnswer(View::Dragon, DragonConstant(c), "dragon.png")}});
}
