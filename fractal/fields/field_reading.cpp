// Reading the text of a number field exactly, or with a fallback for any text that is not a valid number.
#include "fractal/fields/field_reading.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

// Number texts become values in two stages: the Parse functions return no value for a text that
// breaks their grammar, and ReadReal and ReadCount put the caller's fallback in its place. Small
// scanners move a shared position along the text; leading spaces are skipped, but anything left
// after the number, even a space, makes the text invalid. Reals are held as decimal digits and an
// exponent until one final rounding to double, while counts are checked against a 64-bit range and
// then cut to 32 bits.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for a character that is no hexadecimal digit, on which ParseHex refuses the whole text.
int HexDigitValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the optional sign; the position moves past it.
bool ReadSign(std::string_view text, size_t& at)
{
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        return text[at++] == '-';
    return false;
}

size_t SkipSpaces(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at;
}

std::string_view ReadDigits(std::string_view text, size_t& at)
{
    const size_t start = at;
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    return text.substr(start, at - start);
}

// A decimal number taken apart: value = digits * 10^exponent, digits without leading zeros.
struct Decimal {
    bool negative = false;
    std::string digits;
    int64_t exponent = 0;
};

constexpr int64_t kExponentLimit = 1'000'000'000;

std::optional<Decimal> ParseDecimal(std::string_view text)
{
    size_t at = SkipSpaces(text);
    Decimal decimal;
    decimal.negative = ReadSign(text, at);
    const std::string_view whole = ReadDigits(text, at);
    std::string_view fraction;
    const bool hasPoint = at < text.size() && text[at] == '.';
    if (hasPoint) {
        ++at;
        fraction = ReadDigits(text, at);
    }
    const bool hasExponent = at < text.size() && (text[at] == 'e' || text[at] == 'E');
    int64_t exponent = 0;
    if (hasExponent) {
        ++at;
        const bool negativeExponent = ReadSign(text, at);
        const std::string_view exponentDigits = ReadDigits(text, at);
        // An exponent letter needs at least one digit after it: "1e" and "1e+" are refused.
        if (exponentDigits.empty())
            return std::nullopt;
        for (char c : exponentDigits)
            exponent = std::min(exponent * 10 + (c - '0'), kExponentLimit);
        if (negativeExponent)
            exponent = -exponent;
    }
    // An empty text or a lone sign is refused, but a point or an exponent is enough without
    // digits: "." and "e5" both read as zero.
    if (at != text.size() || (whole.empty() && !hasPoint && !hasExponent))
        return std::nullopt;

    decimal.digits = std::string(whole) + std::string(fraction);
    decimal.digits.erase(0, decimal.digits.find_first_not_of('0'));
    decimal.exponent = exponent - int64_t(fraction.size());
    return decimal;
}

double ToDouble(const Decimal& decimal)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const double zero = decimal.negative ? -0.0 : 0.0;
    const double infinity = decimal.negative ? -kInfinity : kInfinity;
    if (decimal.digits.empty())
        return zero;
    // The power of ten of the leading digit decides overflow and underflow beyond any doubt.
    const int64_t magnitude = decimal.exponent + int64_t(decimal.digits.size()) - 1;
    // For "12.5" the digits "125" and exponent -1 give magnitude 1. Finite doubles end near
    // 1.8e308 and the smallest is near 4.9e-324, so beyond 400 either way no conversion is needed.
    if (magnitude > 400)
        return infinity;
    if (magnitude < -400)
        return zero;
    const std::string plain =
        (decimal.negative ? "-" : "") + decimal.digits + "e" + std::to_string(decimal.exponent);
    double value = 0.0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // The same error reports overflow and underflow and leaves the value unset, so the magnitude
    // tells them apart: 1e309 gives infinity, 1e-330 zero, each with its sign.
    if (error == std::errc::result_out_of_range)
        return magnitude >= 0 ? infinity : zero;
    return value;
}

std::optional<uint64_t> ParseHex(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        // Leading zeros do not count towards the 16 digits that fill 64 bits.
        if (significant > 0 || digit != 0)
            ++significant;
        if (significant > 16)
            return std::nullopt;
        value = value << 4 | uint64_t(digit);
    }
    return value;
}

std::optional<uint64_t> ParseDecimalInteger(std::string_view digits, bool negative)
{
    if (digits.empty())
        return std::nullopt;
    // The negative range reaches one further, to 2^63, as in a signed 64-bit integer.
    const uint64_t largest = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    uint64_t value = 0;
    for (char c : digits) {
        if (!IsDigit(c))
            return std::nullopt;
        const uint64_t digit = uint64_t(c - '0');
        // Tests before multiplying, so that value * 10 + digit can neither wrap nor pass the
        // limit.
        if (value > (largest - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::optional<double> ParseReal(std::string_view text)
{
    const auto decimal = ParseDecimal(text);
    if (!decimal)
        return std::nullopt;
    return ToDouble(*decimal);
}

std::optional<uint32_t> ParseCount(std::string_view text)
{
    size_t at = SkipSpaces(text);
    const bool negative = ReadSign(text, at);
    const std::string_view rest = text.substr(at);
    std::optional<uint64_t> value;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X'))
        value = ParseHex(rest.substr(1));
    else if (rest.starts_with("0x") || rest.starts_with("0X"))
        value = ParseHex(rest.substr(2));
    else
        value = ParseDecimalInteger(rest, negative);
    if (!value)
        return std::nullopt;
    // Negating in unsigned arithmetic gives the two's complement pattern: "-1" becomes 0xFFFFFFFF,
    // and "4294967297" keeps only its low bits, 1.
    const uint64_t pattern = negative ? uint64_t(0) - *value : *value;
    return static_cast<uint32_t>(pattern);
}

double ReadReal(std::string_view text, double fallback)
{
    return ParseReal(text).value_or(fallback);
}

uint32_t ReadCount(std::string_view text, uint32_t fallback)
{
    return ParseCount(text).value_or(fallback);
}

std::string RealText(double value)
{
    // The longest shortest form of a double has 24 characters; to_chars writes no terminator, so
    // the string is built from the end pointer.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    assert(result.ec == std::errc());
    return std::string(text, result.ptr);
}
