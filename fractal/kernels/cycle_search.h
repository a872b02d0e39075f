// Exact cycle detection for a kernel's lanes: a point whose state (zr, zi) comes back bit for bit
// never escapes.
//
// Brent's search over each lane's checkpoints (every 32 steps): a lane's state is saved at its second
// checkpoint and then at checkpoints ever twice as far apart, and compared at every checkpoint in
// between with the saved one. Any equality found is an exact repetition.
#pragma once

#include "fractal/kernels/kernel_target.h"
#include "fractal/kernels/lane_vectors.h"

#include <cstdint>

KVIRLAMO_KERNEL_TARGET_BEGIN
namespace {

template <int kLanes>
class CycleSearch {
public:
    // The lanes (a bit a lane) whose state has been saved since they took their pixel.
    uint64_t Saved() const { return saved_; }
    const double* SavedZr() const { return savedZr_; }
    const double* SavedZi() const { return savedZi_; }
    // The steps that the lane's pixel has taken since its state was saved.
    uint64_t StepsSinceSave(int lane, uint64_t steps) const { return steps - savedSteps_[lane]; }

    // The lane's pixel has ended: nothing of it is saved any more.
    void Forget(int lane) { saved_ &= ~(uint64_t(1) << lane); }

    // The lane has taken a new pixel at the given checkpoint: its state is saved from its second
    // checkpoint on.
    void Start(int lane, uint64_t checkpoint)
    {
        saveAt_[lane] = checkpoint + 2;
        saveInterval_[lane] = 1;
    }

    // At a checkpoint: saves the states of the busy lanes that are due.
    void SaveDue(uint64_t checkpoint, uint64_t busy, const PixelStates<kLanes>& lanes)
    {
        // Few lanes are due at a checkpoint: they are found without a branch a lane.
        uint64_t due = 0;
        for (int lane = 0; lane < kLanes; ++lane)
            due |= uint64_t(saveAt_[lane] <= checkpoint) << lane;
        for (uint64_t dueLanes = busy & due; dueLanes != 0; dueLanes &= dueLanes - 1) {
            const int lane = __builtin_ctzll(dueLanes);
            savedZr_[lane] = lanes.zr[lane];
            savedZi_[lane] = lanes.zi[lane];
            savedSteps_[lane] = lanes.steps[lane];
            saveAt_[lane] = checkpoint + saveInterval_[lane];
            saveInterval_[lane] *= 2;
            saved_ |= uint64_t(1) << lane;
        }
    }

    // The pixel of lane `from` moves to the idle lane `to`, with what was saved of it.
    void Move(int from, int to)
    {
        savedZr_[to] = savedZr_[from];
        savedZi_[to] = savedZi_[from];
        savedSteps_[to] = savedSteps_[from];
        saveAt_[to] = saveAt_[from];
        saveInterval_[to] = saveInterval_[from];
        const uint64_t bothBits = uint64_t(1) << from | uint64_t(1) << to;
        saved_ = (saved_ & ~bothBits) | (saved_ >> from & 1) << to;
    }

private:
    uint64_t saved_ = 0;
    alignas(64) double savedZr_[kLanes] = {};
    alignas(64) double savedZi_[kLanes] = {};
    uint64_t savedSteps_[kLanes] = {};
    uint64_t saveAt_[kLanes] = {};       // the checkpoint at which the lane's state is saved next
    uint64_t saveInterval_[kLanes] = {}; // checkpoints from that save to the one after
};

} // namespace
KVIRLAMO_KERNEL_TARGET_END
