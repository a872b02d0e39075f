// Non-negative real numbers known from above, computed in doubles that round up past their own rounding:
// the arithmetic of the proofs that a point never escapes and of the deep pictures' error bounds.
#pragma once

#include <cmath>

// A non-negative real number known from above. Each operation moves its rounded result up by more than
// the rounding error can be (at most 2^-53 of it, and 2^-1075 where a product underflows).
class UpperBound {
public:
    // An exact value, or one already known to bound the number from above.
    explicit UpperBound(double value) : value_(value) {}

    double Value() const { return value_; }

    friend UpperBound operator+(UpperBound a, UpperBound b) { return Up(a.value_ + b.value_); }
    friend UpperBound operator*(UpperBound a, UpperBound b) { return Up(a.value_ * b.value_); }
    friend UpperBound Sqrt(UpperBound a) { return Up(std::sqrt(a.value_)); }
    // |a - b| of two doubles.
    static UpperBound Distance(double a, double b) { return Up(std::fabs(a - b)); }
    // |(ar, ai) - (br, bi)| of two complex numbers in doubles.
    static UpperBound Distance(double ar, double br, double ai, double bi)
    {
        const UpperBound re = Distance(ar, br), im = Distance(ai, bi);
        return Sqrt(re * re + im * im);
    }

private:
    static UpperBound Up(double rounded) { return UpperBound((rounded + rounded * 0x1p-50) + 0x1p-1000); }

    double value_;
};
