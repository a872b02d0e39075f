// The kernel and number of threads that a command asks the shared workers for.
#include "worker_choice.h"

#include "fractal/engine/worker_pool.h"

std::optional<std::string> SetUpWorkers(const WorkerChoice& choice)
{
    if (choice.kernel && !UseKernel(*choice.kernel))
        return "this processor cannot run the kernel '" + std::string(KernelName(*choice.kernel)) + "'";
    if (choice.threads != 0)
        WorkerPool::ChooseWorkerCount(choice.threads);
    return std::nullopt;
}
