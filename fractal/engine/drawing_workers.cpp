// The workers that compute drawings, the kernel they run, and the nesting of the drawings alive on them.
#include "fractal/engine/drawing_workers.h"

#include <algorithm>
#include <cassert>
#include <utility>

DrawingWorkers::DrawingWorkers(unsigned count, Kernel kernel)
    : DrawingWorkers(count, [kernel](const PixelJob& job, PixelRuns& runs, const CancelToken& cancel) {
          ComputeRuns(kernel, job, runs, cancel);
      })
{
    assert(KernelSupported(kernel));
}

DrawingWorkers::DrawingWorkers(unsigned count, WorkerPool::BlockWork work) : pool_(count, std::move(work)) {}

int DrawingWorkers::InnermostLevel() const
{
    assert(OnDrawingThread());
    return liveLevels_.empty() ? -1 : *std::ranges::max_element(liveLevels_);
}

void DrawingWorkers::Enter(int level)
{
    assert(OnDrawingThread());
    drawingThread_ = std::this_thread::get_id();
    liveLevels_.push_back(level);
}

void DrawingWorkers::Leave(int level)
{
    assert(OnDrawingThread());
    liveLevels_.erase(std::ranges::find(liveLevels_, level));
}

// Whichever thread starts the first drawing is the drawing thread while any drawing lives.
bool DrawingWorkers::OnDrawingThread() const
{
    return liveLevels_.empty() || drawingThread_ == std::this_thread::get_id();
}
