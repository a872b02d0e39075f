// A decimal number held exactly, an integer times a power of ten.
#include "fractal/deep/exact_decimal.h"

#include "fractal/deep/big_real.h"

#include <algorithm>
#include <cctype>

namespace {

// Holds decimals as a GMP integer times a power of ten. Parsing, sums, halves and scaled values
// all end in the private constructor, which strips trailing zeros, so each number has one form;
// equality and the digit count in Scaled rely on that. Where a sign is flipped directly on units_,
// the form is kept. Rounding happens only in Scaled; Fraction and Text convert without loss.
mpz_class PowerOfTen(unsigned long exponent)
{
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, exponent);
    return power;
}

// The number of decimal digits of a nonzero integer.
long DigitsOf(const mpz_class& value)
{
    return long(mpz_class(abs(value)).get_str().size());
}

} // namespace

ExactDecimal::ExactDecimal(mpz_class units, long exponent) : units_(std::move(units)), exponent_(exponent)
{
    Normalise();
}

std::optional<ExactDecimal> ExactDecimal::Parse(std::string_view text)
{
    // The indexing below relies on this check: text[0] and the character after an 'e' are read
    // without a length test.
    if (!IsDecimalText(text))
        return std::nullopt;
    std::string digits;
    long exponent = 0;
    bool negative = false;
    bool afterPoint = false;
    size_t at = 0;
    if (text[at] == '+' || text[at] == '-')
        negative = text[at++] == '-';
    for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
        if (text[at] == '.') {
            afterPoint = true;
            continue;
        }
        digits += text[at];
        // Each digit after the point lowers the exponent by one: "-1.50e3" gives digits 150 and
        // exponent -2, then -2 + 3 = 1, normalised to -15 × 10^2.
        exponent -= afterPoint ? 1 : 0;
    }
    if (at < text.size()) {
        const std::string_view written = text.substr(at + 1);
        const bool minus = written[0] == '-';
        long value = 0;
        for (const char ch : written)
            if (std::isdigit(static_cast<unsigned char>(ch))) {
                value = value * 10 + (ch - '0');
                // Stops before the next digit could overflow, even in a 32-bit long. The limit is
                // doubled because the digits' own shift may still bring the exponent back into
                // range.
                if (value > 2 * kLargestExponent)
                    return std::nullopt;
            }
        exponent += minus ? -value : value;
    }
    ExactDecimal decimal(mpz_class(digits.empty() ? "0" : digits, 10), exponent);
    if (negative)
        decimal.units_ = -decimal.units_;
    if (!decimal.IsZero() && (decimal.exponent_ > kLargestExponent || decimal.exponent_ < -kLargestExponent))
        return std::nullopt;
    return decimal;
}

void ExactDecimal::Normalise()
{
    // Zero is divisible by 10 without end, so the loop below would not finish; exponent 0 gives
    // zero a single form.
    if (sgn(units_) == 0) {
        exponent_ = 0;
        return;
    }
    while (mpz_divisible_ui_p(units_.get_mpz_t(), 10)) {
        units_ /= 10;
        ++exponent_;
    }
}

ExactDecimal ExactDecimal::operator+(const ExactDecimal& other) const
{
    // Zero's exponent is 0, so aligning to it could write a large power of ten out in full for
    // nothing.
    if (IsZero())
        return other;
    if (other.IsZero())
        return *this;
    // Aligning to the smaller exponent keeps both powers non-negative: 1.5 + 20 is 15·1 + 2·100 =
    // 215 at exponent -1, or 21.5.
    const long exponent = std::min(exponent_, other.exponent_);
    return ExactDecimal(units_ * PowerOfTen(exponent_ - exponent) + other.units_ * PowerOfTen(other.exponent_ - exponent),
                        exponent);
}

ExactDecimal ExactDecimal::operator-(const ExactDecimal& other) const
{
    ExactDecimal negated = other;
    negated.units_ = -negated.units_;
    return *this + negated;
}

ExactDecimal ExactDecimal::Half() const
{
    // Half is 5/10, so no division is needed: 7 becomes 35 × 10^-1.
    return ExactDecimal(units_ * 5, exponent_ - 1);
}

ExactDecimal ExactDecimal::Scaled(uint64_t numerator, uint64_t denominator, int digits) const
{
    if (IsZero() || numerator == 0)
        return {};
    // units × numerator / denominator, with enough digits after the point to round at `digits`.
    mpz_class product = units_ * mpz_class(std::to_string(numerator), 10);
    const mpz_class divisor(std::to_string(denominator), 10);
    // Leaves the quotient at least digits + 1 digits long. For 2 × 1/3 at 3 digits, extra is 4 and
    // 20000 / 3 gives 6666; dropping the last 6 rounds 666 up to 667, at exponent -3.
    const long extra = std::max(0L, long(digits) - DigitsOf(product) + DigitsOf(divisor) + 1);
    product *= PowerOfTen(static_cast<unsigned long>(extra));
    mpz_class quotient, remainder;
    mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), product.get_mpz_t(), divisor.get_mpz_t());
    long exponent = exponent_ - extra;
    if (sgn(remainder) == 0) {
        ExactDecimal exact(quotient, exponent);
        // Counted after normalising: 1/4 at 3 digits divides to 2500 but counts as 25. An exact
        // result that is still too long goes on to be rounded.
        if (DigitsOf(exact.units_) <= digits)
            return exact;
    }
    // Round to nearest at `digits` significant digits (ties away from zero), looking at every digit
    // dropped and at the remainder left over by the division.
    const long drop = DigitsOf(quotient) - digits;
    if (drop <= 0)
        return ExactDecimal(quotient, exponent); // inexact only below a digit we keep: cannot happen with `extra`
    const mpz_class unit = PowerOfTen(static_cast<unsigned long>(drop));
    mpz_class kept, dropped;
    mpz_tdiv_qr(kept.get_mpz_t(), dropped.get_mpz_t(), quotient.get_mpz_t(), unit.get_mpz_t());
    const mpz_class twice = 2 * abs(dropped) + (sgn(remainder) != 0 ? 1 : 0);
    // The division truncates towards zero, so the step follows the quotient's sign. A carry such
    // as 999 to 1000 is shortened by the constructor.
    if (twice >= unit)
        kept += sgn(quotient) < 0 ? -1 : 1;
    return ExactDecimal(kept, exponent + drop);
}

mpq_class ExactDecimal::Fraction() const
{
    const mpz_class power = PowerOfTen(static_cast<unsigned long>(exponent_ < 0 ? -exponent_ : exponent_));
    mpq_class fraction = exponent_ < 0 ? mpq_class(units_, power) : mpq_class(units_ * power, 1);
    // GMP expects fractions in lowest terms: 125/100000 becomes 1/800.
    fraction.canonicalize();
    return fraction;
}

bool ExactDecimal::operator==(const ExactDecimal& other) const
{
    return units_ == other.units_ && exponent_ == other.exponent_;
}

std::string ExactDecimal::Text() const
{
    if (IsZero())
        return "0";
    std::string digits = mpz_class(abs(units_)).get_str();
    const long count = long(digits.size());
    // For 125 × 10^-5 this is 3 - 5 = -2: two zeros follow "0.", giving "0.00125", while the other
    // form is "1.25e-3". Both have 7 characters, and a tie goes to the plain one.
    const long point = count + exponent_; // digits left of the point
    std::string plain;
    if (point <= 0)
        plain.append("0.").append(size_t(-point), '0').append(digits);
    else if (exponent_ >= 0)
        plain.append(digits).append(size_t(exponent_), '0');
    else
        plain.append(digits, 0, size_t(point)).append(".").append(digits, size_t(point));
    std::string scientific(1, digits[0]);
    if (count > 1)
        scientific.append(".").append(digits, 1);
    scientific.append("e").append(std::to_string(point - 1));
    std::string text(sgn(units_) < 0 ? "-" : "");
    text.append(plain.size() <= scientific.size() ? plain : scientific);
    return text;
}
