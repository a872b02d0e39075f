// The one instance of the shared drawing parameters and the stop flag.
#include "fractal/fields/draw_params.h"

DrawParameters DrawParams;
bool StopRequested = false;
