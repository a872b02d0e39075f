// The kernel and number of threads that a command asks for, and the workers made from them.
#pragma once

#include "fractal/engine/drawing_workers.h"
#include "fractal/kernels/kernel_choice.h"

#include <optional>
#include <string>

struct WorkerChoice {
    std::optional<Kernel> kernel; // none: the best the processor offers
    unsigned threads = 0;         // 0: one per processor that the process may use
};

// Makes the workers of the choice: its number of threads (one per usable processor unless given)
// running its kernel (the best unless given); the reason when this processor cannot run the kernel.
std::optional<std::string> SetUpWorkers(const WorkerChoice& choice, std::optional<DrawingWorkers>& workers);
