// The texts of each view's number fields, their stored defaults, and reading them into drawing parameters.
#pragma once

#include "fractal/fields/draw_params.h"
#include "fractal/fields/views.h"

#include <string>
#include <variant>

struct MandelbrotFields {
    std::string X0 = "-0.745464";
    std::string X1 = "-0.745388";
    std::string Y0 = "0.112967";
    std::string Y1 = "0.113030";
    std::string adderEd = "21042";
};

struct JuliaFields {
    std::string P = "0.318623";
    std::string Q = "0.429799";
    std::string N = "48";
    std::string Jaddered = "01";
};

struct DragonFields {
    std::string Pd = "1.646009";
    std::string Qd = "0.967049";
    std::string Daddered = "61699";
};

// Each reads its view's fields in order into the parameters; a text that is not valid takes its
// fallback.
void ReadMandelbrotFields(const MandelbrotFields& fields, DrawParameters& params);
void ReadJuliaFields(const JuliaFields& fields, DrawParameters& params);
void ReadDragonFields(const DragonFields& fields, DrawParameters& params);

// The fields of any one of the views, in the views' order.
using ViewFields = std::variant<MandelbrotFields, JuliaFields, DragonFields>;

// The fields of the given view.
template <View view>
using FieldsOf = std::variant_alternative_t<static_cast<size_t>(view), ViewFields>;

// Reads the view's fields as its own reading above does.
void ReadViewFields(const ViewFields& fields, DrawParameters& params);
