// The kernels by name, which of them this processor runs, the best of them, and running one.
#include "fractal/kernels/kernel_choice.h"

#include "fractal/kernels/kernel_entries.h"

// Maps Kernel values to names and back, tests them against the running processor, and dispatches a
// job to the chosen kernel's entry. BestKernel relies on KernelSupported, but ComputeRuns does not
// ask it: callers must pass only a kernel that it accepts.
std::string_view KernelName(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
        return "scalar";
    case Kernel::Sse2:
        return "sse2";
    case Kernel::Avx2:
        return "avx2";
    case Kernel::Avx512:
        return "avx512";
    case Kernel::Neon:
        return "neon";
    }
    return "";
}

std::optional<Kernel> KernelNamed(std::string_view name)
{
    if (name == "baseline")
        return BaselineKernel();
    // Support plays no part here: "neon" gives Kernel::Neon on x86-64 too, so callers still need
    // KernelSupported.
    for (const Kernel kernel : kAllKernels)
        if (KernelName(kernel) == name)
            return kernel;
    return std::nullopt;
}

bool KernelSupported(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
        return true;
#if defined(__x86_64__)
    case Kernel::Sse2:
        return true;
    case Kernel::Avx2:
        return __builtin_cpu_supports("avx2");
    case Kernel::Avx512:
        return __builtin_cpu_supports("avx512f");
#elif defined(__aarch64__)
    case Kernel::Neon:
        return true;
#endif
    // Kernels of other processor families land here, as their cases are compiled out.
    default:
        return false;
    }
}

Kernel BaselineKernel()
{
#if defined(__x86_64__)
    return Kernel::Sse2;
#elif defined(__aarch64__)
    return Kernel::Neon;
#else
    return Kernel::Scalar;
#endif
}

Kernel BestKernel()
{
    // Widest first, since the first supported one wins; on arm64 both fail and NEON is returned
    // below.
    for (const Kernel kernel : {Kernel::Avx512, Kernel::Avx2})
        if (KernelSupported(kernel))
            return kernel;
    return BaselineKernel();
}

RunOutcome ComputeRuns(Kernel kernel, const PixelJob& job, PixelRuns& runs, const CancelToken& cancel)
{
    switch (kernel) {
#if defined(__x86_64__)
    case Kernel::Sse2:
        return Sse2KernelRun(job, runs, cancel);
    case Kernel::Avx2:
        return Avx2KernelRun(job, runs, cancel);
    case Kernel::Avx512:
        return Avx512KernelRun(job, runs, cancel);
#elif defined(__aarch64__)
    case Kernel::Neon:
        return NeonKernelRun(job, runs, cancel);
#endif
    // Takes Scalar and also other families' kernels: Neon on x86-64 runs the scalar loop.
    default:
        return ScalarKernelRun(job, runs, cancel);
    }
}
