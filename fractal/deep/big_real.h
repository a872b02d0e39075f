// A real number of many bits (an MPFR number), owned and copied as a plain value.
#pragma once

#include <mpfr.h>

#include <optional>
#include <string>
#include <string_view>

class BigReal {
public:
    // Zero, with `bits` bits of precision.
    explicit BigReal(mpfr_prec_t bits = 64);
    BigReal(const BigReal& other);
    BigReal(BigReal&& other) noexcept;
    BigReal& operator=(const BigReal& other);
    BigReal& operator=(BigReal&& other) noexcept;
    ~BigReal();

    // The decimal text ("-0.745464", "1.5e-80", "+.5"), rounded to nearest at `bits` bits; none when the
    // text is not a decimal number (the same syntax as a real field's: see IsDecimalText).
    static std::optional<BigReal> FromDecimal(std::string_view text, mpfr_prec_t bits);

    mpfr_prec_t Bits() const { return mpfr_get_prec(value_); }
    mpfr_ptr get() { return value_; }
    mpfr_srcptr get() const { return value_; }

    double ToDouble() const { return mpfr_get_d(value_, MPFR_RNDN); }
    // The value rounded to nearest in `digits` significant decimal digits, in the shortest of the plain
    // ("0.00012") and the exponent form ("1.2e-80") that reads back as that rounding.
    std::string Decimal(int digits) const;

private:
    mpfr_t value_;
};

// Whether the text is a decimal number: an optional sign, digits with at most one point (at least one
// digit), an optional exponent e or E with an optional sign and digits. No spaces, no "inf" or "nan".
bool IsDecimalText(std::string_view text);
// The number of significant digits the decimal text carries (leading zeros not counted; 0 for zero).
int SignificantDigits(std::string_view text);
// Its decimal exponent: the power of ten of its first significant digit (0.00345 → -3); 0 for zero.
// Saturates far beyond any usable range.
long DecimalExponent(std::string_view text);
