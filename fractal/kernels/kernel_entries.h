// The entry of each instruction set's kernel; call one only on a processor that has its instructions.
// Each vector kernel is built only for its processor family.
#pragma once

#include "fractal/kernels/pixel_job.h"

RunOutcome ScalarKernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel);
#if defined(__x86_64__)
RunOutcome Sse2KernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel);
RunOutcome Avx2KernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel);
RunOutcome Avx512KernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel);
#elif defined(__aarch64__)
RunOutcome NeonKernelRun(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel);
#endif
