// Reading each view's number fields into DrawParams, with the fallbacks of each field.
#include "fractal/fields/field_texts.h"

#include "fractal/fields/draw_params.h"
#include "fractal/fields/field_reading.h"

void ReadMandelbrotFields(const MandelbrotFields& fields)
{
    // The fallbacks together show the whole set.
    DrawParams.xmin = ReadReal(fields.X0, -2.0);
    DrawParams.xmax = ReadReal(fields.X1, 1.2);
    DrawParams.ymin = ReadReal(fields.Y0, -1.2);
    DrawParams.ymax = ReadReal(fields.Y1, 1.2);
    DrawParams.adder = ReadCount(fields.adderEd, 4384);
}

void ReadJuliaFields(const JuliaFields& fields)
{
    DrawParams.p = ReadReal(fields.P, -1.258842);
    DrawParams.q = ReadReal(fields.Q, 0.06533);
    DrawParams.n = ReadCount(fields.N, 48);
    DrawParams.adder = ReadCount(fields.Jaddered, 1);
}

void ReadDragonFields(const DragonFields& fields)
{
    DrawParams.p = ReadReal(fields.Pd, -2.0);
    DrawParams.q = ReadReal(fields.Qd, 1.2);
    DrawParams.adder = ReadCount(fields.Daddered, 4384);
}
