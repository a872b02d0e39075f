// The entry of each instruction set's kernel; call one only on a processor that has its instructions.
#pragma once

#include "fractal/kernels/pixel_job.h"

RunOutcome ScalarKernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel);
RunOutcome Sse2KernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel);
RunOutcome Avx2KernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel);
RunOutcome Avx512KernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel);
