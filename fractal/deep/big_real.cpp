// A real number of many bits (an MPFR number), owned and copied as a plain value.
#include "fractal/deep/big_real.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>

BigReal::BigReal(mpfr_prec_t bits)
{
    mpfr_init2(value_, bits);
    mpfr_set_zero(value_, 1);
}

BigReal::BigReal(const BigReal& other)
{
    mpfr_init2(value_, other.Bits());
    mpfr_set(value_, other.value_, MPFR_RNDN);
}

// Swaps with a fresh zero of the same precision, so the source still owns a number that its
// destructor can clear.
BigReal::BigReal(BigReal&& other) noexcept : BigReal(other.Bits())
{
    mpfr_swap(value_, other.value_);
}

BigReal& BigReal::operator=(const BigReal& other)
{
    if (this != &other) {
        // Taking the source's precision makes the copy exact. Setting the precision discards the
        // old value, which is why self-assignment is kept out.
        mpfr_set_prec(value_, other.Bits());
        mpfr_set(value_, other.value_, MPFR_RNDN);
    }
    return *this;
}

BigReal& BigReal::operator=(BigReal&& other) noexcept
{
    // The source leaves with this object's former number and clears it later; precision travels
    // with the value.
    mpfr_swap(value_, other.value_);
    return *this;
}

BigReal::~BigReal()
{
    mpfr_clear(value_);
}

std::optional<BigReal> BigReal::FromDecimal(std::string_view text, mpfr_prec_t bits)
{
    // mpfr_strtofr by itself would also take "inf" and "nan", or stop quietly at the first
    // character it can't read.
    if (!IsDecimalText(text))
        return std::nullopt;
    BigReal value(bits);
    // A string_view need not end in a null character, which MPFR's parser relies on.
    const std::string copy(text);
    mpfr_strtofr(value.value_, copy.c_str(), nullptr, 10, MPFR_RNDN);
    return value;
}

// Gets the rounded digits and a power of ten from MPFR, drops trailing zeros, then builds both
// forms and keeps the shorter, plain on a tie. For -0.00012 at two digits the mantissa is "12" and
// the exponent -3: "0.00012" has 7 characters and "1.2e-4" has 6, so the result is "-1.2e-4".
std::string BigReal::Decimal(int digits) const
{
    if (mpfr_zero_p(value_))
        return "0";
    digits = std::max(digits, 1);
    mpfr_exp_t exponent = 0;
    char* raw = mpfr_get_str(nullptr, &exponent, 10, size_t(digits), value_, MPFR_RNDN);
    std::string mantissa = raw;
    mpfr_free_str(raw);
    const bool negative = mantissa[0] == '-';
    // The sign comes off first so that mantissa[0] and the lengths below concern digits alone; it
    // is put back at the end.
    if (negative)
        mantissa.erase(0, 1);
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();
    // The value is 0.MANTISSA × 10^exponent.
    const long point = long(exponent);
    std::string plain;
    if (point <= 0) {
        plain.append("0.").append(size_t(-point), '0').append(mantissa);
    } else if (size_t(point) >= mantissa.size()) {
        // The point lies at or beyond the last digit kept, so zeros fill the gap: "12" with
        // exponent 4 becomes "1200".
        plain.append(mantissa).append(size_t(point) - mantissa.size(), '0');
    } else {
        plain.append(mantissa, 0, size_t(point)).append(".").append(mantissa, size_t(point));
    }
    std::string scientific(1, mantissa[0]);
    if (mantissa.size() > 1)
        scientific.append(".").append(mantissa, 1);
    // One less than MPFR's exponent, because this form has one digit before the point.
    scientific.append("e").append(std::to_string(point - 1));
    std::string result(negative ? "-" : "");
    result.append(plain.size() <= scientific.size() ? plain : scientific);
    return result;
}

bool IsDecimalText(std::string_view text)
{
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    size_t digits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char ch = text[at];
        if (std::isdigit(static_cast<unsigned char>(ch)))
            ++digits;
        else if (ch == '.' && !point)
            point = true;
        else
            break;
    }
    // Refuses an empty text, a lone sign and a lone point, while "5." and ".5" both pass.
    if (digits == 0)
        return false;
    if (at == text.size())
        return true;
    if (text[at] != 'e' && text[at] != 'E')
        return false;
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    // An exponent letter needs at least one digit after it, so "1e" and "1e+" are refused.
    if (at == text.size())
        return false;
    for (; at < text.size(); ++at)
        if (!std::isdigit(static_cast<unsigned char>(text[at])))
            return false;
    return true;
}

namespace {

struct DecimalShape {
    int significant = 0;  // digits from the first nonzero one to the last nonzero one
    long exponent = 0;    // power of ten of the first significant digit
};

// Numbers the digits from 1, skipping the point, and notes the first and last nonzero ones. In
// "0.00345" these are 4 and 6 with one integer digit: 6 - 4 + 1 = 3 significant digits, exponent 1
// - 4 = -3. In "1200e5" they are 1 and 2 with four integer digits: 2 significant digits, exponent
// 4 - 1 + 5 = 8.
DecimalShape ShapeOf(std::string_view text)
{
    DecimalShape shape;
    long position = 0;       // power of ten of the digit being read, relative to the point's left digit + 1
    long first = LONG_MIN;   // power of ten of the first nonzero digit, counted from the point
    long lastNonzero = 0;
    long integerDigits = 0;
    bool afterPoint = false;
    size_t at = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
        if (text[at] == '.') {
            afterPoint = true;
            continue;
        }
        if (!afterPoint)
            ++integerDigits;
        ++position;
        if (text[at] != '0') {
            if (first == LONG_MIN)
                first = position;
            lastNonzero = position;
        }
    }
    // No nonzero digit: zero keeps the shape 0, 0 whatever exponent is written after it.
    if (first == LONG_MIN)
        return shape;
    long written = 0;
    if (at < text.size()) {
        const std::string_view digits = text.substr(at + 1);
        const bool negative = !digits.empty() && digits[0] == '-';
        // A sign is passed over here, being no digit; a minus is applied after the loop.
        for (const char ch : digits)
            if (std::isdigit(static_cast<unsigned char>(ch)))
                written = std::min(written * 10 + (ch - '0'), 1000000000L);
        if (negative)
            written = -written;
    }
    shape.significant = int(std::min(lastNonzero - first + 1, long(INT_MAX)));
    shape.exponent = integerDigits - first + written;
    return shape;
}

} // namespace

// Expects text that IsDecimalText accepts, since ShapeOf doesn't check the syntax. Trailing zeros
// don't count either: "1200" gives 2.
int SignificantDigits(std::string_view text)
{
    return ShapeOf(text).significant;
}

long DecimalExponent(std::string_view text)
{
    return ShapeOf(text).exponent;
}
