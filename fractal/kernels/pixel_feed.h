// What a kernel's lanes are refilled from: the job's pixels, taken a run at a time and put through a
// short pass in groups; the pixels that the short pass leaves going wait in a queue, with their state,
// for a lane.
//
// The short pass steps a group of kLanes neighbouring pixels side by side for at most 128 steps and
// colours those that end. Neighbouring pixels mostly end after similar numbers of steps, so this ends
// most short pixels without the cost of refilling lanes one by one. A group within one column starts
// straight in the vectors; any other is started pixel by pixel in the queue. In the Mandelbrot view a
// pixel that the short pass leaves going is queued only where the proof that it never escapes fails
// (interior_search.h).
#pragma once

#include "fractal/kernels/interior_search.h"
#include "fractal/kernels/kernel_target.h"
#include "fractal/kernels/lane_vectors.h"
#include "fractal/kernels/pixel_job.h"
#include "fractal/kernels/rule_steps.h"
#include "fractal/rules/pixel_colors.h"

#include <algorithm>
#include <cstdint>

KVIRLAMO_KERNEL_TARGET_BEGIN
namespace {

template <class Lanes, View view, int kVectors>
class PixelFeed {
public:
    static constexpr int kWidth = Lanes::kWidth;
    static constexpr int kLanes = kWidth * kVectors;

    PixelFeed(const PixelJob& job, PixelRuns& runs) : job_(job), runs_(runs) {}

    // Moves the next pixel still going into place `lane` of `lanes`; false when no pixel is left.
    bool Next(PixelStates<kLanes>& lanes, int lane)
    {
        if (queueNext_ == queueCount_ && !FillQueue())
            return false;
        lanes.Take(lane, queue_, queueNext_++);
        return true;
    }

    // Whether a pixel is left to start: in the queue, or in the runs.
    bool PixelsLeftToStart() const { return queueNext_ < queueCount_ || !runsExhausted_; }

    // The pixels that the proof ended after the short pass.
    uint64_t ProvenPixels() const { return provenPixels_; }

private:
    using Real = typename Lanes::Real;
    using Count = typename Lanes::Count;
    using Vectors = LaneVectors<Lanes, view, kVectors>;

    // Steps that the short pass gives each group of pixels before queueing those still going.
    static constexpr uint64_t kShortPassSteps = 128;
    // Steps of the short pass between two looks at whether any lane is still going.
    static constexpr uint64_t kStepsBetweenLooks = 4;

    // Puts groups of pixels through the short pass until some are left going; false when no pixel
    // is left.
    bool FillQueue()
    {
        queueNext_ = queueCount_ = 0;
        while (queueCount_ == 0) {
            if (next_ == end_ && !NextRun())
                return false;
            ShortPass();
        }
        return true;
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

    // The next group of up to kLanes pixels: started, stepped side by side, coloured where they end,
    // queued where they do not.
    void ShortPass()
    {
        const int count = int(std::min<uint64_t>(kLanes, end_ - next_));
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
                    queue_.Empty(i);
        }
        bool allEscaped = false;
        const uint64_t stillGoing = inColumn
                                        ? StepSideBySide(Vectors(job_.columnX[column], job_.rowY + row, job_), allEscaped)
                                        : StepSideBySide(Vectors(queue_, job_), allEscaped);
        if (allEscaped) {
            const uint32_t escaped = ColorAfter<view>(0, job_.depth, job_.adder, 0.0);
            if (count == kLanes) // mostly: a length the compiler knows, stored a vector at a time
                std::fill_n(job_.colors + first, kLanes, escaped);
            else
                std::fill_n(job_.colors + first, count, escaped);
            return;
        }
        ColorOrQueue(first, count, stillGoing, inColumn, column, row);
    }

    // Steps the group every step of the short pass, or until all its lanes have ended; stores their
    // state in the queue and returns the lanes still going. In the Julia views, whose colours tell
    // only whether a pixel escaped, a group whose lanes have all escaped stores nothing and says so:
    // its pixels all take the escaped colour.
    [[gnu::always_inline]] uint64_t StepSideBySide(Vectors lanes, bool& allEscaped)
    {
        const Real four = Lanes::Broadcast(4.0);
        const Count depth = Lanes::BroadcastCount(job_.depth);
        // No lane can reach the depth within the pass: it needs no depth test.
        const uint64_t passSteps = std::min(kShortPassSteps, job_.depth);
        uint64_t taken = 0;
        while (taken < passSteps) {
            const uint64_t steps = std::min(kStepsBetweenLooks, passSteps - taken);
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
        lanes.Store(queue_);
        return lanes.StillGoingBits(four, depth);
    }

    // After the short pass: the group's pixels that ended take their colour, those still going move to
    // the front of the queue. A group started in the vectors has only its stepped state in the queue:
    // its pixels' indices and c are added here.
    void ColorOrQueue(uint32_t first, int count, uint64_t stillGoing, bool inColumn, uint32_t column, uint32_t row)
    {
        bool colored = false;
        // With one lane a vector, colouring pixel by pixel is quicker.
        if constexpr (view != View::Mandelbrot && kWidth > 1)
            colored = count == kLanes && ColorGroupInVectors(first, stillGoing);
        if (!colored)
            for (int i = 0; i < count; ++i)
                if ((stillGoing >> i & 1) == 0)
                    job_.colors[first + uint32_t(i)] =
                        ColorAfter<view>(queue_.steps[i], job_.depth, job_.adder, queue_.sumsq[i]);
        for (uint64_t lanes = stillGoing; lanes != 0; lanes &= lanes - 1) {
            const int lane = __builtin_ctzll(lanes);
            if (inColumn) {
                queue_.pixel[lane] = first + uint32_t(lane);
                RuleConstant<view>(job_.columnX[column], job_.rowY[row + uint32_t(lane)], job_.p, job_.q,
                                   queue_.cx[lane], queue_.cy[lane]);
            }
            if constexpr (view == View::Mandelbrot) {
                if (ColorIfProven(job_, queue_, lane)) {
                    ++provenPixels_;
                    continue;
                }
            }
            queue_.Take(queueCount_++, queue_, lane);
        }
    }

    // The Julia views' colours of the ended pixels of a full group (JuliaColorAfter, DragonColorAfter),
    // worked out a vector at a time: the escaped colour short of the depth, else BoundedColor of the
    // last zr2 + zi2, in doubles. Exact while zr2 + zi2 times the colour count lies from 0 to below
    // 2^31: its whole part, the quotient of that by the colour count (which cannot round up to a
    // whole number there) and the remainder are then exact. False, writing nothing, when a pixel that
    // reached the depth lies beyond.
    bool ColorGroupInVectors(uint32_t first, uint64_t stillGoing)
    {
        const Count depth = Lanes::BroadcastCount(job_.depth);
        const Real colorCount = Lanes::Broadcast(double(kColorCount));
        const Real limit = Lanes::Broadcast(2147483648.0);
        const Real escapedColor = Lanes::Broadcast(double(ColorAfter<view>(0, job_.depth, job_.adder, 0.0)));
        alignas(64) double colors[kLanes];
        for (int v = 0; v < kVectors; ++v) {
            const auto shortOfDepth = Lanes::StillShort(Lanes::AllLanes(), Lanes::LoadCount(queue_.steps + v * kWidth), depth);
            const Real scaled = Lanes::Load(queue_.sumsq + v * kWidth) * colorCount;
            if ((Lanes::LaneBits(shortOfDepth) | Lanes::LaneBits(Lanes::StillBelow(Lanes::AllLanes(), scaled, limit))) !=
                Lanes::LaneBits(Lanes::AllLanes()))
                return false;
            const Real whole = WholePart(scaled);
            const Real quotient = WholePart(whole / colorCount);
            const Real bounded = (whole - quotient * colorCount) + Lanes::Broadcast(1.0);
            Lanes::Store(colors + v * kWidth, Lanes::SumWhere(shortOfDepth, bounded, escapedColor, Lanes::Broadcast(0.0)));
        }
        uint32_t* to = job_.colors + first;
        if (stillGoing == 0) { // mostly: every lane at once
            for (int i = 0; i < kLanes; ++i)
                to[i] = uint32_t(colors[i]);
        } else {
            for (int i = 0; i < kLanes; ++i)
                if ((stillGoing >> i & 1) == 0)
                    to[i] = uint32_t(colors[i]);
        }
        return true;
    }

    // The whole part of each lane that lies from 0 to below 2^52 (a lane of an escaped pixel may hold
    // anything, its result unused): 2^52 added and taken away again rounds the value to the nearest
    // whole number, one too many where that rounded up.
    static Real WholePart(Real value)
    {
        const Real twoTo52 = Lanes::Broadcast(4503599627370496.0);
        const Real nearest = (value + twoTo52) - twoTo52;
        return Lanes::SumWhere(Lanes::StillBelow(Lanes::AllLanes(), value, nearest), nearest, nearest,
                               Lanes::Broadcast(-1.0));
    }

    // Puts the run's next pixel, not yet stepped, in place i of the queue.
    void StartNextPixel(int i)
    {
        queue_.pixel[i] = next_++;
        RuleStart<view>(job_.columnX[column_], job_.rowY[row_], job_.p, job_.q, queue_.zr[i], queue_.zi[i],
                        queue_.cx[i], queue_.cy[i]);
        queue_.sumsq[i] = 0.0;
        queue_.steps[i] = 0;
        AdvanceRows(1);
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
    // The run's next pixel to start, its column and row, and the run's end.
    uint32_t next_ = 0;
    uint32_t end_ = 0;
    uint32_t column_ = 0;
    uint32_t row_ = 0;
    bool runsExhausted_ = false; // the runs handed out no more pixels
    uint64_t provenPixels_ = 0;
    // Pixels that the short pass left going, with their state, from queueNext_ to queueCount_.
    int queueNext_ = 0;
    int queueCount_ = 0;
    PixelStates<kLanes> queue_;
};

} // namespace
KVIRLAMO_KERNEL_TARGET_END
