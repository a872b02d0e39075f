// The fast per-pixel loop, written once for every instruction set: lanes of pixels stepped side by
// side, each lane refilled with the next pixel as soon as its own ends, and exact cycle detection.
//
// A lane's life. The kernel takes its job's pixels a run at a time from its PixelRuns. They go
// through the short pass in groups of kLanes neighbours (pixel_feed.h): the group is stepped side by
// side for up to 128 steps, each pixel that ends there takes its colour at once, and those still going
// wait in a queue with their state. A lane takes the next pixel from that queue (Refill), the short
// pass running again whenever the queue is empty. The lanes are stepped in chunks of 2 to 16 steps
// (StepChunk, lane_vectors.h); a lane whose pixel ends in a chunk colours it from its steps and its
// last zr2 + zi2 (Finish) and is refilled at once. Every 32 steps, a checkpoint, the kernel looks at
// the cancel token, and the cycle search (cycle_search.h) compares each lane's state with the one it
// saved: a pixel whose state repeats bit for bit never escapes, and it is jumped to its colour at the
// depth (JumpToDepth, repeating_points.h) and its lane refilled. In the Mandelbrot view a lane whose
// orbit has settled is also given to the proof that it never escapes (interior_search.h), and ends at
// once where it holds (EndProven). Once no pixel is left to start, the
// lanes still busy are gathered into the first vectors, and only those are stepped; the kernel returns
// when every lane is empty.
//
// Everything here is a template on `Lanes` (see lane_vectors.h), and each kernel's file compiles its
// own copy, for its instruction set (kernel_target.h).
#pragma once

#include "fractal/kernels/cycle_search.h"
#include "fractal/kernels/interior_search.h"
#include "fractal/kernels/kernel_target.h"
#include "fractal/kernels/lane_vectors.h"
#include "fractal/kernels/pixel_feed.h"
#include "fractal/kernels/pixel_job.h"
#include "fractal/kernels/repeating_points.h"
#include "fractal/rules/pixel_colors.h"

#include <algorithm>
#include <cstdint>

KVIRLAMO_KERNEL_TARGET_BEGIN
namespace {

template <class Lanes, View view>
class LaneKernel {
public:
    LaneKernel(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel)
        : job_(job), cancel_(cancel), feed_(job, runs)
    {
    }

    RunOutcome Run()
    {
        for (int lane = 0; lane < kLanes; ++lane)
            Refill(lane);
        while (busy_ != 0) {
            // Chunks end on every multiple of kStepsPerCheckpoint, so that each lane's checkpoints
            // are evenly spaced.
            const uint64_t chunk = std::min(chunkLength_, kStepsPerCheckpoint - clock_ % kStepsPerCheckpoint);
            clock_ += chunk;
            const bool checkpoint = clock_ % kStepsPerCheckpoint == 0;
            uint64_t repeating = 0, settled = 0;
            const uint64_t going = StepChunk(chunk, checkpoint, repeating, settled);
            const uint64_t ended = busy_ & ~going;
            for (uint64_t lanes = ended; lanes != 0; lanes &= lanes - 1) {
                const int lane = __builtin_ctzll(lanes);
                Finish(lane, ColorAfter<view>(lanes_.steps[lane], job_.depth, job_.adder, lanes_.sumsq[lane]));
            }
            AdaptChunkLength(__builtin_popcountll(ended));
            if (checkpoint) {
                if (cancel_.load(std::memory_order_relaxed))
                    return Outcome(false);
                // Lanes refilled just now hold no saved state and are left out by Saved().
                const uint64_t jumped = repeating & going & cycles_.Saved();
                for (uint64_t lanes = jumped; lanes != 0; lanes &= lanes - 1)
                    if (!JumpToDepth(__builtin_ctzll(lanes)))
                        return Outcome(false);
                if constexpr (view == View::Mandelbrot) {
                    for (uint64_t lanes = settled & going & ~jumped; lanes != 0; lanes &= lanes - 1)
                        EndProven(__builtin_ctzll(lanes));
                    interior_.Remember(lanes_);
                }
                cycles_.SaveDue(clock_ / kStepsPerCheckpoint, busy_, lanes_);
            }
            if (!feed_.PixelsLeftToStart())
                GatherBusyLanes();
        }
        return Outcome(true);
    }

private:
    // Vectors stepped in turn, to hide the latency of each step.
    static constexpr int kVectors = 4;
    static constexpr int kWidth = Lanes::kWidth;
    static constexpr int kLanes = kWidth * kVectors;
    static_assert(kLanes <= 64, "the lanes still going are kept in one 64-bit word");
    // Chunks are short while many lanes end in each (they idle from their end to the chunk's end)
    // and long while few do (each chunk costs a pass over the lanes that ended).
    static constexpr uint64_t kShortestChunk = 2;
    static constexpr uint64_t kLongestChunk = 16;
    static constexpr uint64_t kStepsPerCheckpoint = 32;

    using Real = typename Lanes::Real;
    using Count = typename Lanes::Count;

    RunOutcome Outcome(bool completed) const
    {
        return {completed, cycledPixels_, provenPixels_ + feed_.ProvenPixels()};
    }

    // Steps the first vectorsInUse_ vectors: those that hold every busy lane.
    uint64_t StepChunk(uint64_t count, bool checkpoint, uint64_t& repeating, uint64_t& settled)
    {
        switch (vectorsInUse_) {
        case 1:
            return StepChunk<1>(count, checkpoint, repeating, settled);
        case 2:
            return StepChunk<2>(count, checkpoint, repeating, settled);
        case 3:
            return StepChunk<3>(count, checkpoint, repeating, settled);
        default:
            return StepChunk<kVectors>(count, checkpoint, repeating, settled);
        }
    }

    // Steps every lane `count` times, each as long as it passes its escape tests and is short of the
    // depth; returns the lanes (bit per lane) still going. A lane's step counter stops where it ends.
    // At a checkpoint it also sets `repeating`, the lanes whose state equals the saved one, and in the
    // Mandelbrot view `settled`, the lanes whose state has moved little since the checkpoint before.
    template <int kSteppedVectors>
    uint64_t StepChunk(uint64_t count, bool checkpoint, uint64_t& repeating, uint64_t& settled)
    {
        LaneVectors<Lanes, view, kSteppedVectors> lanes(lanes_, job_);
        const Real four = Lanes::Broadcast(4.0);
        const Count depth = Lanes::BroadcastCount(job_.depth);
        for (uint64_t i = 0; i < count; ++i)
            lanes.template Step<true>(four, depth);
        lanes.Store(lanes_);
        if (checkpoint) {
            repeating |= lanes.SameStateBits(cycles_.SavedZr(), cycles_.SavedZi(), four);
            if constexpr (view == View::Mandelbrot)
                settled |= lanes.MovedLittleBits(interior_.EarlierZr(), interior_.EarlierZi(),
                                                 Lanes::Broadcast(interior_.kSettledSquaredMove));
        }
        return lanes.GoingBits();
    }

    void AdaptChunkLength(int endedLanes)
    {
        if (endedLanes * 4 > kLanes)
            chunkLength_ = std::max(kShortestChunk, chunkLength_ / 2);
        else if (endedLanes == 0)
            chunkLength_ = std::min(kLongestChunk, chunkLength_ * 2);
    }

    // Once no pixel is left to start, the lanes still busy are moved into the first vectors, and
    // only those are stepped: a last deep pixel then runs at the speed of one vector.
    void GatherBusyLanes()
    {
        const int vectorsNeeded = (__builtin_popcountll(busy_) + kWidth - 1) / kWidth;
        if (vectorsNeeded >= vectorsInUse_)
            return;
        int to = 0;
        for (uint64_t lanes = busy_; lanes != 0; lanes &= lanes - 1, ++to) {
            const int from = __builtin_ctzll(lanes);
            if (from != to)
                MoveLane(from, to);
        }
        vectorsInUse_ = vectorsNeeded;
    }

    void MoveLane(int from, int to)
    {
        lanes_.Take(to, lanes_, from);
        cycles_.Move(from, to);
        interior_.Move(from, to);
        busy_ = (busy_ & ~(uint64_t(1) << from)) | uint64_t(1) << to;
        lanes_.Empty(from);
    }

    // The lane's state repeats: it never escapes, and it is jumped to its end. False when
    // cancelled meanwhile.
    bool JumpToDepth(int lane)
    {
        uint32_t color = 0;
        const PixelStates<kLanes>& at = lanes_;
        if (!RepeatingPixelColor(job_, at.zr[lane], at.zi[lane], at.sumsq[lane], at.cx[lane], at.cy[lane],
                                 at.steps[lane], cycles_.StepsSinceSave(lane, at.steps[lane]), cancel_, color))
            return false;
        ++cycledPixels_;
        Finish(lane, color);
        return true;
    }

    // Where the proof holds, the lane's pixel never escapes: it ends at once with the depth's colour.
    void EndProven(int lane)
    {
        if (!ColorIfProven(job_, lanes_, lane))
            return;
        ++provenPixels_;
        Refill(lane);
    }

    void Finish(int lane, uint32_t color)
    {
        job_.colors[lanes_.pixel[lane]] = color;
        Refill(lane);
    }

    // Starts the lane on the next pixel that the short pass left going, or leaves it idle (failing
    // every test) when none is left.
    void Refill(int lane)
    {
        const uint64_t bit = uint64_t(1) << lane;
        cycles_.Forget(lane);
        if (!feed_.Next(lanes_, lane)) {
            busy_ &= ~bit;
            lanes_.Empty(lane);
            return;
        }
        busy_ |= bit;
        cycles_.Start(lane, clock_ / kStepsPerCheckpoint);
        interior_.Start(lane);
    }

    const PixelJob& job_;
    const CancelToken& cancel_;
    uint64_t cycledPixels_ = 0;
    uint64_t provenPixels_ = 0;
    uint64_t chunkLength_ = 8;
    uint64_t clock_ = 0;          // steps taken by the vectors, shared by all lanes
    uint64_t busy_ = 0;           // bit per lane that holds a pixel
    int vectorsInUse_ = kVectors; // the vectors that hold every busy lane
    PixelFeed<Lanes, view, kVectors> feed_;
    PixelStates<kLanes> lanes_; // the pixels in the lanes
    CycleSearch<kLanes> cycles_;
    InteriorSearch<kLanes> interior_;
};

// Computes the runs of the job's pixels with the kernel of its view.
template <class Lanes>
RunOutcome RunLaneKernel(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel)
{
    return WithView(job.view, [&](auto view) { return LaneKernel<Lanes, view>(job, runs, cancel).Run(); });
}

} // namespace
KVIRLAMO_KERNEL_TARGET_END
