// The kernels by name, which of them this processor runs, the best of them, and running one.
#pragma once

#include "fractal/kernels/pixel_job.h"

#include <optional>
#include <string_view>

// Every kernel of every processor family; a processor runs only those of its own family that it has.
enum class Kernel {
    Scalar, // plain doubles, with cycle detection, on every processor
    Sse2,   // 2-wide SSE2, on every x86-64 processor
    Avx2,   // 4-wide AVX2
    Avx512, // 8-wide AVX-512
    Neon,   // 2-wide NEON, on every arm64 processor
};

inline constexpr Kernel kAllKernels[] = {Kernel::Scalar, Kernel::Sse2, Kernel::Avx2, Kernel::Avx512, Kernel::Neon};

// "scalar", "sse2", "avx2", "avx512", "neon".
std::string_view KernelName(Kernel kernel);
// Reads a kernel's name back; "baseline" names BaselineKernel().
std::optional<Kernel> KernelNamed(std::string_view name);

// Whether this processor can run the kernel.
bool KernelSupported(Kernel kernel);
// The best kernel that every processor of this family has: SSE2 on x86-64, NEON on arm64, the scalar
// one elsewhere.
Kernel BaselineKernel();
// The fastest kernel this processor runs.
Kernel BestKernel();

// Computes the runs of the job's pixels that `runs` hands out with the kernel, looking at `cancel`
// every few dozen steps.
RunOutcome ComputeRuns(Kernel kernel, const PixelJob& job, PixelRuns& runs, const CancelToken& cancel);
