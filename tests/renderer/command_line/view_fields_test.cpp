// Tests of the texts of the views' fields: a real value's shortest text, read back exactly.
#include "renderer/command_line/view_fields.h"

#include "fractal/fields/field_reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Any double, written as its text and read back as a field is read, is the same double.
TEST(RealText, IsTheShortestTextThatReadsBackExactly)
{
    const std::vector<std::pair<double, std::string>> known = {
        {-0.745464, "-0.745464"}, {1.2, "1.2"}, {-2.0, "-2"}, {-0.0, "-0"}, {1e-5, "1e-05"}, {1e21, "1e+21"},
        {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& [value, text] : known)
        EXPECT_EQ(RealText(value), text);

    std::mt19937_64 random(19);
    std::vector<double> values = {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(), -std::numeric_limits<double>::max()};
    for (int i = 0; i < 100000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value))
            values.push_back(value);
        values.push_back(std::ldexp(double(random() >> 11), -int(random() % 80))); // near the pictures' scales
    }
    for (const double value : values)
        ASSERT_EQ(std::bit_cast<uint64_t>(ReadReal(RealText(value), std::nan(""))), std::bit_cast<uint64_t>(value))
            << RealText(value);
}

} // namespace
