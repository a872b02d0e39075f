// Handing out the pixels of a block to the workers in runs: a part of the block for each worker, and
// runs that grow while a worker's pixels are quick.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

// How many pixels a worker claims at a time: few while its pixels are slow, so that the workers end a
// block at nearly the same time, and more while they are quick, so that claiming them costs little.
class RunLength {
public:
    static constexpr uint32_t kShortest = 64;
    static constexpr uint32_t kLongest = 1024;

    uint32_t Pixels() const { return pixels_; }
    // Called at each claim: a worker whose last claim lies less than 50 µs back claims twice as many
    // pixels, one whose last claim lies more than 1 ms back half as many.
    void Adapt(std::chrono::steady_clock::time_point now);

private:
    uint32_t pixels_ = kShortest;
    std::chrono::steady_clock::time_point lastClaim_;
};

// The pixels [0, pixelCount) of a block still to hand out, in one part per worker: each worker
// claims runs from its own part, on a cache line of its own, and only then from the others'.
// Claim and AllClaimed may be called from any thread.
class BlockParts {
public:
    BlockParts(uint32_t pixelCount, unsigned workers);

    // The next run [begin, end) of at most `pixels` pixels for the worker; false when every pixel
    // has been handed out.
    bool Claim(unsigned worker, uint32_t pixels, uint32_t& begin, uint32_t& end);
    bool AllClaimed() const;

private:
    struct alignas(64) Part {
        std::atomic<uint32_t> next{0};
        uint32_t end = 0;
    };
    const unsigned count_;
    std::unique_ptr<Part[]> parts_;
};
