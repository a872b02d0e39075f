// Tests run once with each kernel, each drawing on workers that run it; a kernel this processor lacks
// is skipped.
#pragma once

#include "fractal/kernels/kernel_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

class WithEachKernel : public testing::TestWithParam<Kernel> {
protected:
    void SetUp() override
    {
        if (!KernelSupported(GetParam()))
            GTEST_SKIP() << "this processor lacks the instructions of kernel " << KernelName(GetParam());
    }
};

// A failing test names its kernel.
inline void PrintTo(Kernel kernel, std::ostream* out)
{
    *out << KernelName(kernel);
}

// Names each instance of a test after its kernel.
inline std::string KernelTestName(const testing::TestParamInfo<Kernel>& info)
{
    return std::string(KernelName(info.param));
}
