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
#include "fractal/pixel_colors.h"

#include <cstdint>
#include <memory>

// Whether each lane has passed every escape test so far, for steps that count none: by default the
// lanes' mask. An instruction set whose masks are slow to combine specialises it.
template <class Lanes>
struct PassedTests {
    using Record = typename Lanes::Mask;
    static Record AllPassed() { return Lanes::AllLanes(); }
    static Record Test(Record passed, typename Lanes::Real sumsq, typename Lanes::Real four)
    {
        return Lanes::StillBelow(passed, sumsq, four);
    }
    static typename Lanes::Mask PassedAll(Record passed, typename Lanes::Real) { return passed; }
    // Whether any lane of the vectors has passed every test.
    template <int kN>
    static bool AnyPassed(const Record (&passed)[kN], typename Lanes::Real)
    {
        unsigned bits = 0;
        for (int v = 0; v < kN; ++v)
            bits |= Lanes::LaneBits(passed[v]);
        return bits != 0;
    }
};

template <class Lanes, View view, int kVectors>
class LaneKernel final : public PixelComputation {
public:
    explicit LaneKernel(PixelJob& job) : job_(job), depth_(job.depth)
    {
        if constexpr (view == View::Mandelbrot) {
            mandelbrotColorCount_ = Min(depth_ + 1, kMandelbrotColors);
            for (uint32_t steps = 0; steps < mandelbrotColorCount_; ++steps)
                mandelbrotColors_[steps] = PixelColor(job, steps, 0.0);
        }
    }

    Outcome Run() override
    {
        if (!started_) {
            started_ = true;
            for (int lane = 0; lane < kLanes; ++lane)
                Refill(lane);
        }
        while (busy_ != 0) {
            // Chunks end on every multiple of kStepsPerCheckpoint, so that each lane's checkpoints
            // are evenly spaced.
            const uint64_t chunk = Min(chunkLength_, kStepsPerCheckpoint - clock_ % kStepsPerCheckpoint);
            clock_ += chunk;
            const bool checkpoint = clock_ % kStepsPerCheckpoint == 0;
            uint64_t repeating = 0;
            const uint64_t going = StepChunk(chunk, vectorsInUse_, checkpoint, repeating);
            const uint64_t ended = busy_ & ~going;
            for (uint64_t lanes = ended; lanes != 0; lanes &= lanes - 1) {
                const int lane = __builtin_ctzll(lanes);
                Finish(lane, ColorAfter(lanes_.steps[lane], lanes_.sumsq[lane]));
            }
            AdaptChunkLength(__builtin_popcountll(ended));
            if (checkpoint) {
                if (job_.runs->Cancelled())
                    return Outcome::Cancelled;
                // Lanes refilled just now hold no saved state and are left out by `saved_`.
                for (uint64_t lanes = repeating & going & saved_; lanes != 0; lanes &= lanes - 1)
                    if (!JumpToDepth(__builtin_ctzll(lanes)))
                        return Outcome::Cancelled;
                SaveStates(clock_ / kStepsPerCheckpoint);
            }
            if (runsExhausted_)
                GatherBusyLanes();
            // Everything the next chunk needs is in the lanes: a pause leaves nothing half done.
            if (checkpoint && job_.runs->PauseDue())
                return Outcome::Paused;
        }
        return Outcome::Finished;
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
    // Mandelbrot pixels that end within fewer steps take their colour from a table; more than the
    // short pass's steps.
    static constexpr uint64_t kMandelbrotColors = 256;
    static_assert(kMandelbrotColors > kShortPassSteps);

    // Julia and dragon colours worked out on whole vectors (Mandelbrot colours come from a table).
    static constexpr bool kColorsInVectors = view != View::Mandelbrot && Lanes::kColorsInVectors;
    static constexpr double kEscapedColor = view == View::Julia ? kJuliaEscapedColor : kDragonEscapedColor;

    using Real = typename Lanes::Real;
    using Mask = typename Lanes::Mask;
    using Count = typename Lanes::Count;
    using Tests = PassedTests<Lanes>;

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
            zr[i] = 0.0;
            zi[i] = 0.0;
            sumsq[i] = 4.0;
        }
    };

    // kN vectors of lanes being stepped, loaded from and stored back to arrays of one value a lane.
    // Its loops over the vectors are unrolled from the start, so that the vectors stay in registers
    // instead of being copied through the stack.
    template <int kN>
    struct Vectors {
        explicit Vectors(const PixelStates& states)
        {
#pragma GCC unroll 8
            for (int v = 0; v < kN; ++v) {
                zr[v] = Lanes::Load(states.zr + v * kWidth);
                zi[v] = Lanes::Load(states.zi + v * kWidth);
                sumsq[v] = Lanes::Load(states.sumsq + v * kWidth);
                cx[v] = Lanes::Load(states.cx + v * kWidth);
                cy[v] = Lanes::Load(states.cy + v * kWidth);
                steps[v] = Lanes::LoadCount(states.steps + v * kWidth);
                going[v] = Lanes::AllLanes();
                passed[v] = Tests::AllPassed();
            }
        }

        // Pixels not yet stepped, of one column: at x, and at y[0] on.
        Vectors(double x, const double* y, double p, double q)
        {
#pragma GCC unroll 8
            for (int v = 0; v < kN; ++v) {
                RuleStart<view>(Lanes::Broadcast(x), Lanes::LoadUnaligned(y + v * kWidth), Lanes::Broadcast(p),
                                Lanes::Broadcast(q), zr[v], zi[v], cx[v], cy[v]);
                sumsq[v] = Lanes::Broadcast(0.0);
                steps[v] = Lanes::BroadcastCount(0);
                going[v] = Lanes::AllLanes();
                passed[v] = Tests::AllPassed();
            }
        }

        // One step of every vector. A lane goes on while it passes its escape test and is short of
        // the depth; a lane that has ended keeps its steps and the zr2 + zi2 it ended with. Without
        // kTestDepth the caller makes sure that no lane reaches the depth.
        template <bool kTestDepth = true>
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

        // One step of every vector that counts no steps: only whether each lane has passed every
        // escape test is kept, in `passed`. A lane that has failed one steps on, unlooked at.
        [[gnu::always_inline]] void StepUncounted(Real four)
        {
#pragma GCC unroll 8
            for (int v = 0; v < kN; ++v) {
                passed[v] = Tests::Test(passed[v], sumsq[v], four);
                Real zr2, zi2;
                RuleStep<view>(zr[v], zi[v], zr2, zi2, cx[v], cy[v]);
                sumsq[v] = zr2 + zi2;
            }
        }

        // After uncounted steps: the lanes that passed every test are going, and have taken them all.
        void GoingAfterUncounted(Real four, Count stepsTaken)
        {
            const Count none = Lanes::BroadcastCount(0);
#pragma GCC unroll 8
            for (int v = 0; v < kN; ++v) {
                going[v] = Tests::PassedAll(passed[v], four);
                steps[v] = Lanes::SelectCount(going[v], stepsTaken, none);
            }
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
        typename Tests::Record passed[kN];
    };

    static uint64_t Min(uint64_t a, uint64_t b) { return a < b ? a : b; }
    static uint64_t Max(uint64_t a, uint64_t b) { return a < b ? b : a; }

    uint64_t StepChunk(uint64_t count, int vectors, bool checkpoint, uint64_t& repeating)
    {
        static_assert(kVectors == 4, "StepChunk dispatches on up to 4 vectors");
        switch (vectors) {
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

    // Once no pixel is left to start, the lanes still busy are moved into the first vectors, and
    // only those are stepped: a last deep pixel then runs at the speed of one vector.
    void GatherBusyLanes()
    {
        const int busyLanes = __builtin_popcountll(busy_);
        const int vectorsNeeded = (busyLanes + kWidth - 1) / kWidth;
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

    // Steps every lane `count` times, each as long as it passes its escape tests and is short of the
    // depth; returns the lanes (bit per lane) still going. A lane's step counter stops where it ends.
    // At a checkpoint it also sets `repeating`: the lanes whose state (zr, zi) equals, bit for bit,
    // the state saved at an earlier checkpoint, and whose latest escape test has passed too.
    template <int kSteppedVectors>
    uint64_t StepChunk(uint64_t count, bool checkpoint, uint64_t& repeating)
    {
        Vectors<kSteppedVectors> lanes(lanes_);
        const Real four = Lanes::Broadcast(4.0);
        const Count depth = Lanes::BroadcastCount(depth_);
        for (uint64_t i = 0; i < count; ++i)
            lanes.Step(four, depth);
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
            return JuliaColorAfter(steps, depth_, sumsq);
        else if constexpr (view == View::Dragon)
            return DragonColorAfter(steps, depth_, sumsq);
        else
            return steps < mandelbrotColorCount_ ? mandelbrotColors_[steps] : PixelColor(job_, steps, sumsq);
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
                                 at.steps[lane], at.steps[lane] - savedSteps_[lane], color))
            return false;
        ++job_.cycledPixels;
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
        if (pendingNext_ == pendingCount_ && !FillPending()) {
            runsExhausted_ = true;
            busy_ &= ~bit;
            saved_ &= ~bit;
            lanes_.Empty(lane);
            return;
        }
        lanes_.Take(lane, pending_, pendingNext_++);
        busy_ |= bit;
        if (lane >= vectorsInUse_ * kWidth) // runs are handed out again after a pause
            vectorsInUse_ = kVectors;
        // Its state is saved only from its second checkpoint on.
        saved_ &= ~bit;
        saveAt_[lane] = clock_ / kStepsPerCheckpoint + 2;
        saveInterval_[lane] = 1;
    }

    // Runs the short pass over the next pixels until some are left going; false when no pixel is left.
    bool FillPending()
    {
        pendingNext_ = pendingCount_ = 0;
        while (pendingCount_ == 0) {
            if (runNext_ == runEnd_) {
                if (!job_.runs->Claim(runNext_, runEnd_)) {
                    runNext_ = runEnd_ = 0;
                    return false;
                }
                runColumn_ = job_.firstColumn + runNext_ / job_.height;
                runRow_ = runNext_ % job_.height;
            }
            ShortPass();
        }
        return true;
    }

    // Steps the next kLanes pixels of the run side by side for at most kShortPassSteps steps. Pixels
    // next to each other mostly end after similar numbers of steps, so this ends most short pixels
    // without the cost of refilling lanes one by one. Those still going are queued, with their state.
    void ShortPass()
    {
        const uint32_t count = uint32_t(Min(kLanes, runEnd_ - runNext_));
        const uint32_t column = runColumn_;
        const uint32_t row = runRow_;
        const bool inColumn = count == uint32_t(kLanes) && row + count <= job_.height;
        if (!inColumn)
            StartAcrossColumns(count, column, row);
        const uint32_t first = runNext_;
        runNext_ += count;
        for (runRow_ += count; runRow_ >= job_.height; runRow_ -= job_.height)
            ++runColumn_;
        uint32_t* colors = job_.colors + first;
        // A group within one column starts straight in the vectors; its queue places are filled in
        // only for the pixels left going.
        const uint64_t going =
            inColumn ? StepSideBySide(Vectors<kVectors>(job_.columnX[column], job_.rowY + row, job_.p, job_.q), colors)
                     : StepSideBySide(Vectors<kVectors>(pending_), count == uint32_t(kLanes) ? colors : nullptr);

        // A pixel still going gets a colour too, written again when it ends.
        if (count != uint32_t(kLanes) || !kColorsInVectors)
            ColorLanes(colors, 0, count);
        for (uint64_t lanes = going; lanes != 0; lanes &= lanes - 1) {
            const int lane = __builtin_ctzll(lanes);
            if (inColumn)
                SetStart(lane, first + uint32_t(lane), job_.columnX[column], job_.rowY[row + uint32_t(lane)]);
            pending_.Take(pendingCount_++, pending_, lane);
        }
    }

    // The pixel index and c of the pixel at the given coordinates, in place i of the queue (its z,
    // already stepped, is stored apart).
    void SetStart(int i, uint32_t pixel, double x, double y)
    {
        double startZr, startZi;
        pending_.pixel[i] = pixel;
        RuleStart<view>(x, y, job_.p, job_.q, startZr, startZi, pending_.cx[i], pending_.cy[i]);
    }

    // Puts the pixel with the given coordinates in place i of the queue, not yet stepped.
    [[gnu::always_inline]] void Pend(int i, uint32_t pixel, double x, double y, double sumsq)
    {
        pending_.pixel[i] = pixel;
        RuleStart<view>(x, y, job_.p, job_.q, pending_.zr[i], pending_.zi[i], pending_.cx[i], pending_.cy[i]);
        pending_.sumsq[i] = sumsq;
        pending_.steps[i] = 0;
    }

    // Starts `count` pixels from the given column and row on, going on at the top of the next
    // column; a lane without a pixel fails its first escape test.
    void StartAcrossColumns(uint32_t count, uint32_t column, uint32_t row)
    {
        for (uint32_t i = 0; i < uint32_t(kLanes); ++i) {
            if (i >= count) {
                Pend(int(i), 0, 0.0, 0.0, 4.0);
                continue;
            }
            Pend(int(i), runNext_ + i, job_.columnX[column], job_.rowY[row], 0.0);
            if (++row == job_.height) {
                row = 0;
                ++column;
            }
        }
    }

    // Colours lanes [first, end) of the short pass from their steps and last zr2 + zi2 in the queue.
    void ColorLanes(uint32_t* colors, uint32_t first, uint32_t end) const
    {
        for (uint32_t i = first; i < end; ++i)
            colors[i] = ColorAfter(pending_.steps[i], pending_.sumsq[i]);
    }

    // Writes the colours of a full group straight from the vectors, where the instruction set allows;
    // the rest lane by lane.
    void ColorGroup(uint32_t* colors, const Vectors<kVectors>& lanes, Count depth)
    {
        if constexpr (kColorsInVectors) {
            for (int v = 0; v < kVectors; ++v)
                if (!StoreVectorColors(colors + v * kWidth, lanes.steps[v], depth, lanes.sumsq[v])) {
                    lanes.Store(pending_);
                    ColorLanes(colors, v * kWidth, (v + 1) * kWidth);
                }
        }
    }

    // The escaped colour of every pixel of a full group.
    void StoreEscapedColors(uint32_t* colors) const
    {
        const Real escaped = Lanes::Broadcast(kEscapedColor);
        for (int v = 0; v < kVectors; ++v)
            Lanes::StoreWholeAsUint32(colors + v * kWidth, escaped);
    }

    // The Julia and dragon colours of one vector's lanes (JuliaColorAfter, DragonColorAfter) worked
    // out in doubles: the escaped colour short of the depth, else BoundedColor of the last zr2 + zi2.
    // Exact while zr2 + zi2 times the colour count lies below 2^31: its whole part, the quotient of
    // that by the colour count (which cannot round up to a whole number there) and the remainder are
    // then exact. False, storing nothing, when a bounded lane lies beyond.
    bool StoreVectorColors(uint32_t* to, Count steps, Count depth, Real sumsq) const
    {
        const Mask escapedLanes = Lanes::StillShort(Lanes::AllLanes(), steps, depth);
        if (Lanes::LaneBits(escapedLanes) == Lanes::LaneBits(Lanes::AllLanes())) {
            // The common case, without the division below.
            Lanes::StoreWholeAsUint32(to, Lanes::Broadcast(kEscapedColor));
            return true;
        }
        const Real colorCount = Lanes::Broadcast(kColorCount);
        const Real scaled = sumsq * colorCount;
        const Mask withinRange = Lanes::StillBelow(Lanes::AllLanes(), scaled, Lanes::Broadcast(2147483648.0));
        if ((Lanes::LaneBits(escapedLanes) | Lanes::LaneBits(withinRange)) != Lanes::LaneBits(Lanes::AllLanes()))
            return false;
        const Real whole = Lanes::TruncateToWhole(scaled);
        const Real quotient = Lanes::FloorToWhole(whole / colorCount);
        const Real bounded = (whole - quotient * colorCount) + Lanes::Broadcast(1.0);
        Lanes::StoreWholeAsUint32(to, Lanes::Select(escapedLanes, Lanes::Broadcast(kEscapedColor), bounded));
        return true;
    }

    // The stepping of the short pass, from the group's vectors not yet stepped: every vector until
    // all its lanes have ended, or the pass's steps, which stop at the depth: no lane can reach it
    // before. Returns the lanes still going; when given `groupColors`, a full group's colours go there.
    [[gnu::always_inline]] uint64_t StepSideBySide(Vectors<kVectors> lanes, uint32_t* groupColors)
    {
        const Real four = Lanes::Broadcast(4.0);
        const Count depth = Lanes::BroadcastCount(depth_);
        const uint64_t passSteps = Min(kShortPassSteps, depth_);
        if constexpr (view == View::Mandelbrot) {
            for (uint64_t i = 0; i < passSteps; ++i) {
                lanes.template Step<false>(four, depth);
                if (lanes.GoingBits() == 0)
                    break;
            }
        } else {
            // Their colours tell only whether a pixel escaped, not when: the steps go uncounted.
            uint64_t done = 0;
            while (done < passSteps) {
                const uint64_t steps = Min(kStepsBetweenLooks, passSteps - done);
                for (uint64_t i = 0; i < steps; ++i)
                    lanes.StepUncounted(four);
                done += steps;
                if (!Tests::AnyPassed(lanes.passed, four)) {
                    // Every pixel escaped short of the depth.
                    if constexpr (kColorsInVectors) {
                        if (groupColors != nullptr) {
                            StoreEscapedColors(groupColors);
                            return 0;
                        }
                    }
                    break;
                }
            }
            lanes.GoingAfterUncounted(four, Lanes::BroadcastCount(done));
        }
        const uint64_t stillGoing = lanes.StillGoingBits(four, depth);
        // The queue needs the group's state for the pixels left going, and for colours worked out
        // lane by lane.
        const bool colorsFromVectors = kColorsInVectors && groupColors != nullptr;
        if (stillGoing != 0 || !colorsFromVectors)
            lanes.Store(pending_);
        if (groupColors)
            ColorGroup(groupColors, lanes, depth);
        return stillGoing;
    }

    PixelJob& job_;
    uint64_t chunkLength_ = 8;
    const uint64_t depth_;
    uint64_t mandelbrotColorCount_ = 0;
    uint32_t mandelbrotColors_[kMandelbrotColors] = {};
    bool started_ = false;                  // the lanes were first filled
    uint64_t clock_ = 0;                    // steps taken by the vectors, shared by all lanes
    uint64_t busy_ = 0;                     // bit per lane that holds a pixel
    uint64_t saved_ = 0;                    // bit per lane whose state has been saved
    bool runsExhausted_ = false;            // no pixel was left to start
    int vectorsInUse_ = kVectors;           // the vectors that hold every busy lane
    uint32_t runNext_ = 0;
    uint32_t runEnd_ = 0;
    uint32_t runColumn_ = 0; // of the pixel runNext_
    uint32_t runRow_ = 0;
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

// The kernel of the job's view.
template <class Lanes, int kVectors>
std::unique_ptr<PixelComputation> StartLaneKernel(PixelJob& job)
{
    switch (job.view) {
    case View::Mandelbrot:
        break;
    case View::Julia:
        return std::make_unique<LaneKernel<Lanes, View::Julia, kVectors>>(job);
    case View::Dragon:
        return std::make_unique<LaneKernel<Lanes, View::Dragon, kVectors>>(job);
    }
    return std::make_unique<LaneKernel<Lanes, View::Mandelbrot, kVectors>>(job);
}
