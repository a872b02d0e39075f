// A memory target for tests: it counts its mappings, unmappings and the writes made while it is not
// mapped, and can be told to fail its mappings.
#pragma once

#include "fractal/frame/memory_target.h"

#include <cstdint>

class TestBitmap : public MemoryTarget {
public:
    using MemoryTarget::MemoryTarget;

    bool Map() override
    {
        ++mapCount_;
        mapped_ = (failFrom_ == 0 || mapCount_ < failFrom_) && MemoryTarget::Map();
        return mapped_;
    }
    void SetPixel(uint32_t x, uint32_t y, uint32_t argb) override
    {
        writesWhileUnmapped_ += !mapped_;
        MemoryTarget::SetPixel(x, y, argb);
    }
    void SetColumns(uint32_t x, uint32_t count, const uint32_t* colors) override
    {
        writesWhileUnmapped_ += !mapped_;
        MemoryTarget::SetColumns(x, count, colors);
    }
    void Unmap() override
    {
        ++unmapCount_;
        mapped_ = false;
        MemoryTarget::Unmap();
    }

    // Lets the given mapping (1 = the first) and every later one fail; 0 lets every mapping succeed.
    void FailMappingsFrom(int mapping) { failFrom_ = mapping; }
    bool IsMapped() const { return mapped_; }
    int MapCount() const { return mapCount_; }
    int UnmapCount() const { return unmapCount_; }
    int WritesWhileUnmapped() const { return writesWhileUnmapped_; }

private:
    bool mapped_ = false;
    int failFrom_ = 0;
    int mapCount_ = 0;
    int unmapCount_ = 0;
    int writesWhileUnmapped_ = 0;
};
