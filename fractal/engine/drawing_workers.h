// The workers that compute drawings, the kernel they run, and the nesting of the drawings alive on them.
//
// Owner: whoever draws makes one and hands it to each of its drawings: the window as it is built (a
// worker per usable processor, the best kernel), the renderer from its command line, each test its
// own. All it holds is set when it is made and never changed after; it outlives every drawing on it.
//
// Threads. The pool's workers touch only the pool. The live levels belong to the drawing thread, the
// one that makes, calls and ends the drawings' engines.
#pragma once

#include "fractal/engine/worker_pool.h"
#include "fractal/kernels/kernel_choice.h"

#include <thread>
#include <vector>

class DrawingWorkers {
public:
    // `count` workers, each running the kernel, which this processor must have.
    DrawingWorkers(unsigned count, Kernel kernel);
    // `count` workers doing `work` in each block instead of running a kernel.
    DrawingWorkers(unsigned count, WorkerPool::BlockWork work);
    DrawingWorkers(const DrawingWorkers&) = delete;
    DrawingWorkers& operator=(const DrawingWorkers&) = delete;

    WorkerPool& Pool() { return pool_; }
    unsigned Count() const { return pool_.WorkerCount(); }

    // The nesting level of the innermost live drawing: 0 for one started from an idle window, one more
    // for each drawing it is nested in; -1 when none lives.
    int InnermostLevel() const;
    // A drawing's engine enters its level as it starts and leaves it as it ends.
    void Enter(int level);
    void Leave(int level);

private:
    bool OnDrawingThread() const;

    WorkerPool pool_;
    std::vector<int> liveLevels_;
    std::thread::id drawingThread_;
};
