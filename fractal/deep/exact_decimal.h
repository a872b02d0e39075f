// A decimal number held exactly, an integer times a power of ten: the edges of a window made from a
// centre and a width, with no rounding but where a division asks for it.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ExactDecimal {
public:
    ExactDecimal() = default;
    // The decimal text (as IsDecimalText accepts it), exactly; none when it is no such text or its
    // exponent lies beyond ±kLargestExponent.
    static std::optional<ExactDecimal> Parse(std::string_view text);
    static constexpr long kLargestExponent = 100000000;

    ExactDecimal operator+(const ExactDecimal& other) const;
    ExactDecimal operator-(const ExactDecimal& other) const;
    // Exactly half of it.
    ExactDecimal Half() const;
    // It times numerator / denominator, exact where that has at most `digits` significant digits and
    // otherwise rounded to nearest at `digits` of them.
    ExactDecimal Scaled(uint64_t numerator, uint64_t denominator, int digits) const;

    // The same number as a fraction.
    mpq_class Fraction() const;

    bool IsZero() const { return sgn(units_) == 0; }
    bool operator==(const ExactDecimal& other) const;
    // Its shortest text, plain ("-0.00125") or with an exponent ("1.25e-40"), that reads back exactly.
    std::string Text() const;

private:
    ExactDecimal(mpz_class units, long exponent);
    void Normalise(); // no trailing zeros in units_

    mpz_class units_;  // the value is units_ × 10^exponent_
    long exponent_ = 0;
};
