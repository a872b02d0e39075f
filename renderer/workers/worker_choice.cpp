// The kernel and number of threads that a command asks for, and the workers made from them.
#include "worker_choice.h"

#include "fractal/engine/usable_processors.h"

std::optional<std::string> SetUpWorkers(const WorkerChoice& choice, std::optional<DrawingWorkers>& workers)
{
    const Kernel kernel = choice.kernel.value_or(BestKernel());
    if (!KernelSupported(kernel))
        return "this processor cannot run the kernel '" + std::string(KernelName(kernel)) + "'";
    workers.emplace(choice.threads != 0 ? choice.threads : UsableProcessors(), kernel);
    return std::nullopt;
}
