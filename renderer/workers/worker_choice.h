// The kernel and number of threads that a command asks the shared workers for.
#pragma once

#include "fractal/kernels/kernel_choice.h"

#include <optional>
#include <string>

struct WorkerChoice {
    std::optional<Kernel> kernel; // none: the best the processor offers
    unsigned threads = 0;         // 0: one per processor that the process may use
};

// Takes the choice's kernel and number of threads for the workers; the reason when this processor
// cannot run the kernel.
std::optional<std::string> SetUpWorkers(const WorkerChoice& choice);
