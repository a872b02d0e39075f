// Which kernel computes the pixels: the best the processor offers, or one chosen by a test or a tool.
#include "fractal/kernels/kernel_choice.h"

#include "fractal/kernels/kernel_entries.h"

#include <atomic>

namespace {

std::atomic<Kernel>& ChosenKernel()
{
    static std::atomic<Kernel> chosen{BestKernel()};
    return chosen;
}

} // namespace

std::string_view KernelName(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
        return "scalar";
    case Kernel::Baseline:
        return "baseline";
    case Kernel::Avx2:
        return "avx2";
    case Kernel::Avx512:
        return "avx512";
    }
    return "";
}

std::optional<Kernel> KernelNamed(std::string_view name)
{
    for (const Kernel kernel : kAllKernels)
        if (KernelName(kernel) == name)
            return kernel;
    return std::nullopt;
}

bool KernelSupported(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
    case Kernel::Baseline:
        return true;
    case Kernel::Avx2:
        return __builtin_cpu_supports("avx2");
    case Kernel::Avx512:
        return __builtin_cpu_supports("avx512f");
    }
    return false;
}

Kernel BestKernel()
{
    for (const Kernel kernel : {Kernel::Avx512, Kernel::Avx2})
        if (KernelSupported(kernel))
            return kernel;
    return Kernel::Baseline;
}

Kernel ActiveKernel()
{
    return ChosenKernel().load(std::memory_order_relaxed);
}

bool UseKernel(Kernel kernel)
{
    if (!KernelSupported(kernel))
        return false;
    ChosenKernel().store(kernel, std::memory_order_relaxed);
    return true;
}

RunOutcome ComputeRuns(Kernel kernel, const PixelJob& job, PixelRuns& runs, const CancelToken& cancel)
{
    switch (kernel) {
    case Kernel::Scalar:
        break;
    case Kernel::Baseline:
        return Sse2KernelRun(job, runs, cancel);
    case Kernel::Avx2:
        return Avx2KernelRun(job, runs, cancel);
    case Kernel::Avx512:
        return Avx512KernelRun(job, runs, cancel);
    }
    return ScalarKernelRun(job, runs, cancel);
}
