// Reading each view's number fields into drawing parameters, with the fallbacks of each field.
#include "fractal/fields/field_texts.h"

#include "fractal/fields/field_reading.h"

void ReadMandelbrotFields(const MandelbrotFields& fields, DrawParameters& params)
{
    // The fallbacks together show the whole set.
    params.xmin = ReadReal(fields.X0, -2.0);
    params.xmax = ReadReal(fields.X1, 1.2);
    params.ymin = ReadReal(fields.Y0, -1.2);
    params.ymax = ReadReal(fields.Y1, 1.2);
    params.adder = ReadCount(fields.adderEd, 4384);
}

void ReadJuliaFields(const JuliaFields& fields, DrawParameters& params)
{
    params.p = ReadReal(fields.P, -1.258842);
    params.q = ReadReal(fields.Q, 0.06533);
    params.n = ReadCount(fields.N, 48);
    params.adder = ReadCount(fields.Jaddered, 1);
}

void ReadDragonFields(const DragonFields& fields, DrawParameters& params)
{
    params.p = ReadReal(fields.Pd, -2.0);
    params.q = ReadReal(fields.Qd, 1.2);
    params.adder = ReadCount(fields.Daddered, 4384);
}

void ReadViewFields(const ViewFields& fields, DrawParameters& params)
{
    if (const auto* mandelbrot = std::get_if<MandelbrotFields>(&fields))
        ReadMandelbrotFields(*mandelbrot, params);
    else if (const auto* julia = std::get_if<JuliaFields>(&fields))
        ReadJuliaFields(*julia, params);
    else
        ReadDragonFields(std::get<DragonFields>(fields), params);
}
