// The lanes' vectors: the state of a kernel's pixels, kept an array a value, and a few vectors of lanes
// loaded from it, stepped side by side and stored back.
//
// `Lanes` describes one vector of an instruction set: kWidth lanes of doubles (Real, with + - *
// operators), a lane mask (Mask) and 64-bit step counters (Count).
#pragma once

#include "fractal/kernels/kernel_target.h"
#include "fractal/kernels/pixel_job.h"
#include "fractal/kernels/rule_steps.h"

#include <cstdint>

KVIRLAMO_KERNEL_TARGET_BEGIN
namespace {

// The state of kLanes pixels, an array a value, from which vectors are loaded directly.
template <int kLanes>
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

// kN vectors of lanes being stepped, loaded from and stored back to arrays of one value a lane. Its
// loops over the vectors are unrolled, so that the vectors stay in registers.
template <class Lanes, View view, int kN>
struct LaneVectors {
    static constexpr int kWidth = Lanes::kWidth;
    using Real = typename Lanes::Real;
    using Mask = typename Lanes::Mask;
    using Count = typename Lanes::Count;

    // Pixels under way, from the first kN * kWidth places of `states`. The Julia views step every pixel
    // with the same c = p + q i: broadcast, it is seen to be the same in every vector and takes two
    // registers instead of two a vector.
    template <int kLanes>
    LaneVectors(const PixelStates<kLanes>& states, const PixelJob& job)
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

    // Pixels not yet stepped, of one column: at x, and at y[0] on.
    LaneVectors(double x, const double* y, const PixelJob& job)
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

    // One step of every vector. A lane goes on while it passes its escape test and is short of the
    // depth; a lane that has ended keeps its steps and the zr2 + zi2 it ended with. Without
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

    // A bit a lane, set for the lanes whose state (zr, zi) equals the saved one bit for bit and whose
    // latest escape test has passed too.
    uint64_t SameStateBits(const double* savedZr, const double* savedZi, Real four) const
    {
        uint64_t bits = 0;
        for (int v = 0; v < kN; ++v) {
            Mask same = Lanes::StillBelow(Lanes::AllLanes(), sumsq[v], four);
            same = Lanes::SameBits(same, zr[v], Lanes::Load(savedZr + v * kWidth));
            same = Lanes::SameBits(same, zi[v], Lanes::Load(savedZi + v * kWidth));
            bits |= uint64_t(Lanes::LaneBits(same)) << (v * kWidth);
        }
        return bits;
    }

    // A bit a lane, set for the lanes still going whose state is within sqrt(squaredMove) of the
    // earlier one.
    uint64_t MovedLittleBits(const double* earlierZr, const double* earlierZi, Real squaredMove) const
    {
        uint64_t bits = 0;
        for (int v = 0; v < kN; ++v) {
            const Real moveZr = zr[v] - Lanes::Load(earlierZr + v * kWidth);
            const Real moveZi = zi[v] - Lanes::Load(earlierZi + v * kWidth);
            const Mask little = Lanes::StillBelow(going[v], moveZr * moveZr + moveZi * moveZi, squaredMove);
            bits |= uint64_t(Lanes::LaneBits(little)) << (v * kWidth);
        }
        return bits;
    }

    // Stores what stepping changes: zr, zi, zr2 + zi2 and the steps.
    template <int kLanes>
    void Store(PixelStates<kLanes>& states) const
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

} // namespace
KVIRLAMO_KERNEL_TARGET_END
