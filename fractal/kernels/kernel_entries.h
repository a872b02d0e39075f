// The entry of each instruction set's kernel; call one only on a processor that has its instructions.
#pragma once

#include "fractal/kernels/pixel_job.h"

bool RunScalarKernel(PixelJob& job);
bool RunSse2Kernel(PixelJob& job);
bool RunAvx2Kernel(PixelJob& job);
bool RunAvx512Kernel(PixelJob& job);
