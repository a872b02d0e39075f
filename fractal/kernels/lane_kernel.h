// The fast per-pixel loop, written once for every instruction set: lanes of pixels stepped side by
// side, each lane refilled with the next pixel as soon as its own ends, and exact cycle detection.
//
// `Lanes` describes one vector: kWidth lanes of doubles (Real, with + - * operators), a lane mask
// (Mask) and 64-bit step counters (Count). Several vectors are stepped in turn to hide latency.
// Everything here is a template on `Lanes`, so each instruction set's file gets its own copy.
#pragma once

#include "fractal/kernels/pixel_ends.h"
#include "fractal/kernels/pixel_job.h"
#include "fractal/kernels/rule_steps.h"
#include "fractal/rules/pixel_colors.h"

#include <algorithm>
#include <cstdint>

template <class Lanes, View view, int kVectors>
class LaneKernel {
public:
    LaneKernel(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel)
        : job_(job), runs_(runs), cancel_(cancel)
    {
    }

    RunOutcome Run()
    {
        for (int lane = 0; lane < kLanes; ++lane)
            Refill(lane);
        while (busy_ != 0) {
            // Chunks end on every multiple of kStepsPerCheckpoint, so that each lane's checkpoints
            // are evenly spaced.
            const uint64_t chunk = Min(chunkLength_, kStepsPerCheckpoint - clock_ % kStepsPerCheckpoint);
            clock_ += chunk;
            const bool checkpoint = clock_ % kStepsPerCheckpoint == 0;
            uint64_t repeating = 0;
            const uint64_t going = StepChunk(chunk, checkpoint, repeating);
            const uint64_t ended = busy_ & ~going;
            for (uint64_t lanes = ended; lanes != 0; lanes &= lanes - 1) {
                const int lane = __builtin_ctzll(lanes);
                Finish(lane, ColorAfter(lanes_.steps[lane], lanes_.sumsq[lane]));
            }
            AdaptChunkLength(__builtin_popcountll(ended));
            if (checkpoint) {
                if (cancel_.load(std::memory_order_relaxed))
                    return {false, cycledPixels_};
                // Lanes refilled just now hold no saved state and are left out by `saved_`.
                for (uint64_t lanes = repeating & going & saved_; lanes != 0; lanes &= lanes - 1)
                    if (!JumpToDepth(__builtin_ctzll(lanes)))
                        return {false, cycledPixels_};
                SaveStates(clock_ / kStepsPerCheckpoint);
            }
            if (!PixelsLeftToStart())
                GatherBusyLanes();
        }
        return {true, cycledPixels_};
    }

private:
    static constexpr int kWidth = Lanes::kWidth;
    static constexpr int kLanes = kWidth * kVectors;
    static_assert(kLanes <= 64, "the lanes still going are kept in one 64-bit word");
    // Chunks are short while many lanes end in each (they idle from their end to the chunk's end)
    // and long while few do (each chunk costs a pass over the lanes that ended).
    static constexpr uint64_t kShortestChunk = 2;
    static constexpr uint64_t kLongestChunk = 16;
    static constexpr uint64_t kStepsPerCheckpoint = 32;
    // Steps that the short pass gives each group of pixels before queueing those still going.
    static constexpr uint64_t kShortPassSteps = 128;
    // Steps of the short pass between two looks at whether any lane is still going.
    static constexpr uint64_t kStepsBetweenLooks = 4;

    using Real = typename Lanes::Real;
    using Mask = typename Lanes::Mask;
    using Count = typename Lanes::Count;

    // The state of kLanes pixels, an array a value, from which vectors are loaded directly.
    struct PixelStates {
        alignas(64) double zr[kLanes] = {};
        alignas(64) double zi[kLanes] = {};
        alignas(64) double sumsq[kLanes] = {};
        alignas(64) double cx[kLanes] = {};
        alignas(64) double cy[kLanes] = {};
        alignas(64) uint64_t steps[kLanes] = {};
        uint32_t pixel[kLanes] = {};

        // Place i takes the pixel in place `from` of `states`.
        void Take(int i, const PixelStates& states, int from)
        {
            zr[i] = states.zr[from];
            zi[i] = states.zi[from];
            sumsq[i] = states.sumsq[from];
            cx[i] = states.cx[from];
            cy[i] = states.cy[from];
            steps[i] = states.steps[from];
            pixel[i] = states.pixel[from];
        }

        // Place i holds no pixel: it fails every escape test.
        void Empty(int i)
        {
            zr[i] = zi[i] = cx[i] = cy[i] = 0.0;
            sumsq[i] = 4.0;
        }
    };

    // kN vectors of lanes being stepped, loaded from and stored back to arrays of one value a lane.
    // Its loops over the vectors are unrolled, so that the vectors stay in registers.
    template <int kN>
    struct Vectors {
        // The Julia views step every pixel with the same c = p + q i: broadcast, it is seen to be the
        // same in every vector and takes two registers instead of two a vector.
        Vectors(const PixelStates& states, const PixelJob& job)
        {
#pragma GCC unroll 8
            for (int v = 0; v < kN; ++v) {
                zr[v] = Lanes::Load(states.zr + v * kWidth);
                zi[v] = Lanes::Load(states.zi + v * kWidth);
                sumsq[v] = Lanes::Load(states.sumsq + v * kWidth);
                if constexpr (view == View::Mandelbrot) {
                    cx[v] = Lanes::Load(states.cx + v * kWidth);
                    cy[v] = Lanes::Load(states.cy + v * kWidth);
                } else {
                    cx[v] = Lanes::Broadcast(job.p);
                    cy[v] = Lanes::Broadcast(job.q);
                }
                steps[v] = Lanes::LoadCount(states.steps + v * kWidth);
                going[v] = Lanes::AllLanes();
            }
        }

        // One step of every vector. A lane goes on while it passes its escape test and is short of
        // the depth; a lane that has ended keeps its steps and the zr2 + zi2 it ended with. Without
        // kTestDepth the caller makes sure that no lane reaches the depth.
        template <bool kTestDepth>
        [[gnu::always_inline]] void Step(Real four, Count depth)
        {
#pragma GCC unroll 8
            for (int v = 0; v < kN; ++v) {
                going[v] = Lanes::StillBelow(going[v], sumsq[v], four);
                if constexpr (kTestDepth)
                    going[v] = Lanes::StillShort(going[v], steps[v], depth);
                steps[v] = Lanes::CountWhere(steps[v], going[v]);
                Real zr2, zi2;
                RuleStep<view>(zr[v], zi[v], zr2, zi2, cx[v], cy[v]);
                sumsq[v] = Lanes::SumWhere(going[v], sumsq[v], zr2, zi2);
            }
        }

        // Pixels not yet stepped, of one column: at x, and at y[0] on.
        Vectors(double x, const double* y, const PixelJob& job)
        {
#pragma GCC unroll 8
            for (int v = 0; v < kN; ++v) {
                RuleStart<view>(Lanes::Broadcast(x), Lanes::LoadUnaligned(y + v * kWidth), Lanes::Broadcast(job.p),
                                Lanes::Broadcast(job.q), zr[v], zi[v], cx[v], cy[v]);
                sumsq[v] = Lanes::Broadcast(0.0);
                steps[v] = Lanes::BroadcastCount(0);
                going[v] = Lanes::AllLanes();
            }
        }

        // One step of every vector that counts no steps, for colours that tell only whether a pixel
        // escaped: a lane that has failed an escape test steps on, unlooked at.
        [[gnu::always_inline]] void StepUncounted(Real four)
        {
#pragma GCC unroll 8
            for (int v = 0; v < kN; ++v) {
                going[v] = Lanes::StillBelow(going[v], sumsq[v], four);
                Real zr2, zi2;
                RuleStep<view>(zr[v], zi[v], zr2, zi2, cx[v], cy[v]);
                sumsq[v] = zr2 + zi2;
            }
        }

        // After uncounted steps: the lanes still going have taken them all, the others none.
        void CountGoing(Count taken)
        {
            const Count none = Lanes::BroadcastCount(0);
#pragma GCC unroll 8
            for (int v = 0; v < kN; ++v)
                steps[v] = Lanes::SelectCount(going[v], taken, none);
        }

        // A bit a lane, set for the lanes still going.
        uint64_t GoingBits() const
        {
            uint64_t bits = 0;
#pragma GCC unroll 8
            for (int v = 0; v < kN; ++v)
                bits |= uint64_t(Lanes::LaneBits(going[v])) << (v * kWidth);
            return bits;
        }

        // A bit a lane, set for the lanes that would take one more step.
        uint64_t StillGoingBits(Real four, Count depth) const
        {
            uint64_t bits = 0;
#pragma GCC unroll 8
            for (int v = 0; v < kN; ++v) {
                const Mask still = Lanes::StillShort(Lanes::StillBelow(going[v], sumsq[v], four), steps[v], depth);
                bits |= uint64_t(Lanes::LaneBits(still)) << (v * kWidth);
            }
            return bits;
        }

        // Stores what stepping changes: zr, zi, zr2 + zi2 and the steps.
        void Store(PixelStates& states) const
        {
#pragma GCC unroll 8
            for (int v = 0; v < kN; ++v) {
                Lanes::Store(states.zr + v * kWidth, zr[v]);
                Lanes::Store(states.zi + v * kWidth, zi[v]);
                Lanes::Store(states.sumsq + v * kWidth, sumsq[v]);
                Lanes::StoreCount(states.steps + v * kWidth, steps[v]);
            }
        }

        Real zr[kN], zi[kN], sumsq[kN], cx[kN], cy[kN];
        Mask going[kN];
        Count steps[kN];
    };

    static uint64_t Min(uint64_t a, uint64_t b) { return a < b ? a : b; }
    static uint64_t Max(uint64_t a, uint64_t b) { return a < b ? b : a; }

    uint64_t StepChunk(uint64_t count, bool checkpoint, uint64_t& repeating)
    {
        static_assert(kVectors == 4, "StepChunk dispatches on up to 4 vectors");
        switch (vectorsInUse_) {
        case 1:
            return StepChunk<1>(count, checkpoint, repeating);
        case 2:
            return StepChunk<2>(count, checkpoint, repeating);
        case 3:
            return StepChunk<3>(count, checkpoint, repeating);
        default:
            return StepChunk<4>(count, checkpoint, repeating);
        }
    }

    // Steps every lane `count` times, each as long as it passes its escape tests and is short of the
    // depth; returns the lanes (bit per lane) still going. A lane's step counter stops where it ends.
    // At a checkpoint it also sets `repeating`: the lanes whose state (zr, zi) equals, bit for bit,
    // the state saved at an earlier checkpoint, and whose latest escape test has passed too.
    template <int kSteppedVectors>
    uint64_t StepChunk(uint64_t count, bool checkpoint, uint64_t& repeating)
    {
        Vectors<kSteppedVectors> lanes(lanes_, job_);
        const Real four = Lanes::Broadcast(4.0);
        const Count depth = Lanes::BroadcastCount(job_.depth);
        for (uint64_t i = 0; i < count; ++i)
            lanes.template Step<true>(four, depth);
        lanes.Store(lanes_);
        if (checkpoint) {
            for (int v = 0; v < kSteppedVectors; ++v) {
                Mask same = Lanes::StillBelow(Lanes::AllLanes(), lanes.sumsq[v], four);
                same = Lanes::SameBits(same, lanes.zr[v], Lanes::Load(savedZr_ + v * kWidth));
                same = Lanes::SameBits(same, lanes.zi[v], Lanes::Load(savedZi_ + v * kWidth));
                repeating |= uint64_t(Lanes::LaneBits(same)) << (v * kWidth);
            }
        }
        return lanes.GoingBits();
    }

    bool PixelsLeftToStart() const { return pendingNext_ < pendingCount_ || !runsExhausted_; }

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
        savedZr_[to] = savedZr_[from];
        savedZi_[to] = savedZi_[from];
        savedSteps_[to] = savedSteps_[from];
        saveAt_[to] = saveAt_[from];
        saveInterval_[to] = saveInterval_[from];
        const uint64_t bothBits = uint64_t(1) << from | uint64_t(1) << to;
        busy_ = (busy_ & ~bothBits) | uint64_t(1) << to;
        saved_ = (saved_ & ~bothBits) | (saved_ >> from & 1) << to;
        lanes_.Empty(from);
    }

    // Brent's cycle search over each lane's checkpoints: a lane's state is saved at its second
    // checkpoint and then at checkpoints ever twice as far apart, and compared with every checkpoint
    // in between (in StepChunk). Any equality found is an exact repetition.
    void SaveStates(uint64_t checkpoint)
    {
        // Few lanes are due at a checkpoint: they are found without a branch a lane.
        uint64_t due = 0;
        for (int lane = 0; lane < kLanes; ++lane)
            due |= uint64_t(saveAt_[lane] <= checkpoint) << lane;
        for (uint64_t lanes = busy_ & due; lanes != 0; lanes &= lanes - 1) {
            const int lane = __builtin_ctzll(lanes);
            savedZr_[lane] = lanes_.zr[lane];
            savedZi_[lane] = lanes_.zi[lane];
            savedSteps_[lane] = lanes_.steps[lane];
            saveAt_[lane] = checkpoint + saveInterval_[lane];
            saveInterval_[lane] *= 2;
            saved_ |= uint64_t(1) << lane;
        }
    }

    uint32_t ColorAfter(uint64_t steps, double sumsq) const
    {
        if constexpr (view == View::Julia)
            return JuliaColorAfter(steps, job_.depth, sumsq);
        else if constexpr (view == View::Dragon)
            return DragonColorAfter(steps, job_.depth, sumsq);
        else
            return MandelbrotColorAfter(steps, job_.adder);
    }

    void AdaptChunkLength(int endedLanes)
    {
        if (endedLanes * 4 > kLanes)
            chunkLength_ = Max(kShortestChunk, chunkLength_ / 2);
        else if (endedLanes == 0)
            chunkLength_ = Min(kLongestChunk, chunkLength_ * 2);
    }

    // The lane's state repeats: it never escapes, and it is jumped to its end. False when
    // cancelled meanwhile.
    bool JumpToDepth(int lane)
    {
        uint32_t color = 0;
        const PixelStates& at = lanes_;
        if (!RepeatingPixelColor(job_, at.zr[lane], at.zi[lane], at.sumsq[lane], at.cx[lane], at.cy[lane],
                                 at.steps[lane], at.steps[lane] - savedSteps_[lane], cancel_, color))
            return false;
        ++cycledPixels_;
        Finish(lane, color);
        return true;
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
        saved_ &= ~bit;
        if (pendingNext_ == pendingCount_ && !FillPending()) {
            busy_ &= ~bit;
            lanes_.Empty(lane);
            return;
        }
        lanes_.Take(lane, pending_, pendingNext_++);
        busy_ |= bit;
        // Its state is saved only from its second checkpoint on.
        saveAt_[lane] = clock_ / kStepsPerCheckpoint + 2;
        saveInterval_[lane] = 1;
    }

    bool NextRun()
    {
        if (runsExhausted_ || !runs_.Next(next_, end_)) {
            runsExhausted_ = true;
            return false;
        }
        column_ = job_.firstColumn + next_ / job_.height;
        row_ = next_ % job_.height;
        return true;
    }

    // Runs the short pass over the next pixels until some are left going; false when no pixel is left.
    bool FillPending()
    {
        pendingNext_ = pendingCount_ = 0;
        while (pendingCount_ == 0) {
            if (next_ == end_ && !NextRun())
                return false;
            ShortPass();
        }
        return true;
    }

    // Steps the next kLanes pixels side by side for at most kShortPassSteps steps and colours those
    // that end. Pixels next to each other mostly end after similar numbers of steps, so this ends
    // most short pixels without the cost of refilling lanes one by one. Those still going are
    // queued, with their state. A group within one column starts straight in the vectors.
    void ShortPass()
    {
        const int count = int(Min(kLanes, end_ - next_));
        const uint32_t first = next_;
        const uint32_t column = column_;
        const uint32_t row = row_;
        const bool inColumn = count == kLanes && row + uint32_t(kLanes) <= job_.height;
        if (inColumn) {
            next_ += uint32_t(kLanes);
            AdvanceRows(uint32_t(kLanes));
        } else {
            for (int i = 0; i < kLanes; ++i)
                if (i < count)
                    StartNextPixel(i);
                else
                    pending_.Empty(i);
        }
        bool allEscaped = false;
        const uint64_t stillGoing =
            inColumn ? StepSideBySide(Vectors<kVectors>(job_.columnX[column], job_.rowY + row, job_), allEscaped)
                     : StepSideBySide(Vectors<kVectors>(pending_, job_), allEscaped);
        if (allEscaped) {
            const uint32_t escaped = ColorAfter(0, 0.0);
            if (count == kLanes) // mostly: a length the compiler knows, stored a vector at a time
                std::fill_n(job_.colors + first, kLanes, escaped);
            else
                std::fill_n(job_.colors + first, count, escaped);
            return;
        }
        for (int i = 0; i < count; ++i)
            if ((stillGoing >> i & 1) == 0)
                job_.colors[first + uint32_t(i)] = ColorAfter(pending_.steps[i], pending_.sumsq[i]);
        for (uint64_t lanes = stillGoing; lanes != 0; lanes &= lanes - 1) {
            const int lane = __builtin_ctzll(lanes);
            if (inColumn)
                SetStart(lane, first + uint32_t(lane), job_.columnX[column], job_.rowY[row + uint32_t(lane)]);
            pending_.Take(pendingCount_++, pending_, lane);
        }
    }

    // Steps the group every step of the short pass, or until all its lanes have ended; stores their
    // state in the queue and returns the lanes still going. In the Julia views, whose colours tell
    // only whether a pixel escaped, a group whose lanes have all escaped stores nothing and says so:
    // its pixels all take the escaped colour.
    [[gnu::always_inline]] uint64_t StepSideBySide(Vectors<kVectors> lanes, bool& allEscaped)
    {
        const Real four = Lanes::Broadcast(4.0);
        const Count depth = Lanes::BroadcastCount(job_.depth);
        // No lane can reach the depth within the pass: it needs no depth test.
        const uint64_t passSteps = Min(kShortPassSteps, job_.depth);
        uint64_t taken = 0;
        while (taken < passSteps) {
            const uint64_t steps = Min(kStepsBetweenLooks, passSteps - taken);
            for (uint64_t i = 0; i < steps; ++i) {
                if constexpr (view == View::Mandelbrot)
                    lanes.template Step<false>(four, depth);
                else
                    lanes.StepUncounted(four);
            }
            taken += steps;
            if (lanes.GoingBits() == 0)
                break;
        }
        if constexpr (view != View::Mandelbrot) {
            allEscaped = lanes.GoingBits() == 0;
            if (allEscaped)
                return 0;
            lanes.CountGoing(Lanes::BroadcastCount(taken));
        }
        lanes.Store(pending_);
        return lanes.StillGoingBits(four, depth);
    }

    // Puts the run's next pixel, not yet stepped, in place i of the queue.
    void StartNextPixel(int i)
    {
        pending_.pixel[i] = next_++;
        RuleStart<view>(job_.columnX[column_], job_.rowY[row_], job_.p, job_.q, pending_.zr[i], pending_.zi[i],
                        pending_.cx[i], pending_.cy[i]);
        pending_.sumsq[i] = 0.0;
        pending_.steps[i] = 0;
        AdvanceRows(1);
    }

    // The pixel index and c of the pixel at (x, y), in place i of the queue; its z, already stepped,
    // is stored apart.
    void SetStart(int i, uint32_t pixel, double x, double y)
    {
        double startZr, startZi;
        pending_.pixel[i] = pixel;
        RuleStart<view>(x, y, job_.p, job_.q, startZr, startZi, pending_.cx[i], pending_.cy[i]);
    }

    // Moves the next pixel's row on, within its column or to the top of the next one.
    void AdvanceRows(uint32_t rows)
    {
        row_ += rows;
        if (row_ == job_.height) {
            row_ = 0;
            ++column_;
        }
    }

    const PixelJob& job_;
    PixelRuns& runs_;
    const CancelToken& cancel_;
    uint64_t cycledPixels_ = 0;
    // The run's next pixel to start, its column and row, and the run's end.
    uint32_t next_ = 0;
    uint32_t end_ = 0;
    uint32_t column_ = 0;
    uint32_t row_ = 0;
    bool runsExhausted_ = false; // the runs handed out no more pixels
    uint64_t chunkLength_ = 8;
    uint64_t clock_ = 0;          // steps taken by the vectors, shared by all lanes
    uint64_t busy_ = 0;           // bit per lane that holds a pixel
    uint64_t saved_ = 0;          // bit per lane whose state has been saved
    int vectorsInUse_ = kVectors; // the vectors that hold every busy lane
    // Pixels the short pass left going, with their state, waiting for a lane.
    int pendingNext_ = 0;
    int pendingCount_ = 0;
    PixelStates pending_;
    // The pixels in the lanes.
    PixelStates lanes_;
    alignas(64) double savedZr_[kLanes] = {};
    alignas(64) double savedZi_[kLanes] = {};
    uint64_t savedSteps_[kLanes] = {};
    uint64_t saveAt_[kLanes] = {};       // the checkpoint at which the lane's state is saved next
    uint64_t saveInterval_[kLanes] = {}; // checkpoints from that save to the one after
};

// Computes the runs of the job's pixels with the kernel of its view.
template <class Lanes, int kVectors>
RunOutcome RunLaneKernel(const PixelJob& job, PixelRuns& runs, const CancelToken& cancel)
{
    switch (job.view) {
    case View::Mandelbrot:
        break;
    case View::Julia:
        return LaneKernel<Lanes, View::Julia, kVectors>(job, runs, cancel).Run();
    case View::Dragon:
        return LaneKernel<Lanes, View::Dragon, kVectors>(job, runs, cancel).Run();
    }
    return LaneKernel<Lanes, View::Mandelbrot, kVectors>(job, runs, cancel).Run();
}
