// The entry of each instruction set's kernel; call one only on a processor that has its instructions.
#pragma once

#include "fractal/kernels/pixel_job.h"

std::unique_ptr<PixelComputation> StartScalarKernel(PixelJob& job);
std::unique_ptr<PixelComputation> StartSse2Kernel(PixelJob& job);
std::unique_ptr<PixelComputation> StartAvx2Kernel(PixelJob& job);
std::unique_ptr<PixelComputation> StartAvx512Kernel(PixelJob& job);
