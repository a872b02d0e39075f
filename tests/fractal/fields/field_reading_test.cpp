// Tests of the number-field grammar: which texts are numbers, their exact values, the fallbacks, and
// a real value's shortest text read back exactly.
#include "fractal/fields/field_reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();
// 777.25 has an exact binary form and is no expected value in the table below, so a fallback can't
// pass for a number that was read.
constexpr double kRealFallback = 777.25;
constexpr uint32_t kCountFallback = 4384;

// One text and the double it must give. The value is compared bit for bit, so an expected -0.0 is
// not met by 0.0.
struct RealCase {
    const char* text;
    std::optional<double> value; // none: the text is not valid
};

// Leading spaces are skipped, but a tab or a trailing space makes the text invalid. A lone point
// or a bare "e5" still counts as zero, while an "e" with no digits after it does not. Too large a
// number gives infinity and not the fallback. The smallest subnormal is about 4.94e-324, so
// 2.5e-324, just over half of it, rounds up to it and 2.4e-324 rounds to zero.
const RealCase kRealCases[] = {
    {"0.5", 0.5},
    {" 0.5", 0.5},
    {"   -0.745464", -0.745464},
    {"0.113030", 0.113030},
    {"1e-3", 0.001},
    {"1E3", 1000.0},
    {"1e+3", 1000.0},
    {"+1", 1.0},
    {"1.", 1.0},
    {".5", 0.5},
    {"-.5", -0.5},
    {".", 0.0},
    {"-.", -0.0},
    {"e5", 0.0},
    {"-0", -0.0},
    {"-0.000", -0.0},
    {"0000123.4500", 123.45},
    {"9007199254740993", 9007199254740992.0}, // halfway: ties to even
    {"9007199254740995", 9007199254740996.0},
    {"1.7976931348623157e308", std::numeric_limits<double>::max()},
    {"1.7976931348623159e308", kInfinity},
    {"1e309", kInfinity},
    {"-1e309", -kInfinity},
    {"1e600", kInfinity},
    {"1e99999999999999999999", kInfinity},
    {"2.2250738585072011e-308", 2.2250738585072009e-308}, // subnormal
    {"4.9e-324", kSmallestSubnormal},
    {"2.5e-324", kSmallestSubnormal},
    {"2.4e-324", 0.0},
    {"1e-400", 0.0},
    {"-1e-400", -0.0},
    {"0e999999", 0.0},
    {"abc", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"+-1", std::nullopt},
    {"1,5", std::nullopt},
    {"0.5 ", std::nullopt},
    {"\t1", std::nullopt},
    {"1e", std::nullopt},
    {"1e+", std::nullopt},
    {"e", std::nullopt},
    {"1e3.5", std::nullopt},
    {"1.2.3", std::nullopt},
    {"0x10", std::nullopt},
    {"inf", std::nullopt},
    {"nan", std::nullopt},
    {"- 1", std::nullopt},
};

struct CountCase {
    const char* text;
    std::optional<uint32_t> value;
};

// A count may use the signed 64-bit range in decimal, or 16 hex digits after leading zeros, and
// keeps its low 32 bits: 9999999999 less twice 4294967296 is 1410065407, and -$10 becomes
// 4294967296 - 16 = 4294967280. One step past the 64-bit range there is no number at all.
const CountCase kCountCases[] = {
    {"01", 1u},
    {"-1", 4294967295u},
    {"4294967296", 0u},
    {"9999999999", 1410065407u},
    {"$FF", 255u},
    {"$ff", 255u},
    {"0x10", 16u},
    {"0X10", 16u},
    {"x1f", 31u},
    {"X1F", 31u},
    {"$10", 16u},
    {"-$10", 4294967280u},
    {"+12", 12u},
    {"  12", 12u},
    {"007", 7u},
    {"$0010", 16u},
    {"0x0010", 16u},
    {"9223372036854775807", 0xFFFFFFFFu},
    {"-9223372036854775808", 0u},
    {"$FFFFFFFFFFFFFFFF", 0xFFFFFFFFu},
    {"$12345678ABCDEF01", 0xABCDEF01u},
    {"$0000012345678ABCDEF01", 0xABCDEF01u},
    {"-0x100000001", 0xFFFFFFFFu},
    {"9223372036854775808", std::nullopt},
    {"-9223372036854775809", std::nullopt},
    {"$10000000000000000", std::nullopt},
    {"00x10", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"x", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {"12 ", std::nullopt},
    {"\t12", std::nullopt},
    {"0x-1", std::nullopt},
    {"$G", std::nullopt},
    {"--1", std::nullopt},
};

// Compares the bytes because == would take -0.0 and 0.0 for the same value.
bool SameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Each text read exactly (a number or none) and as the window reads it (the number or the fallback).
void ExpectEveryFieldReadsAsWritten()
{
    for (const RealCase& c : kRealCases) {
        const std::optional<double> parsed = ParseReal(c.text);
        EXPECT_EQ(parsed.has_value(), c.value.has_value()) << '"' << c.text << '"';
        // The check above has already reported a number where none was expected, or the reverse;
        // this guard keeps an empty optional from being dereferenced.
        if (parsed && c.value) {
            EXPECT_TRUE(SameDouble(*parsed, *c.value)) << '"' << c.text << "\" parsed as " << *parsed;
        }
        const double read = ReadReal(c.text, kRealFallback);
        const double expected = c.value.value_or(kRealFallback);
        EXPECT_TRUE(SameDouble(read, expected))
            << '"' << c.text << "\" read as " << read << ", expected " << expected;
    }
    for (const CountCase& c : kCountCases) {
        // Two optionals are equal when both are empty or both hold the same value, so this one
        // check covers valid and invalid texts alike.
        EXPECT_EQ(ParseCount(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ReadCount(c.text, kCountFallback), c.value.value_or(kCountFallback)) << '"' << c.text << '"';
    }
}

TEST(FieldGrammar, ReadsEveryTextAsWritten)
{
    ExpectEveryFieldReadsAsWritten();
}

TEST(FieldGrammar, ReadsTheSameUnderADecimalCommaLocale)
{
    // A null name only asks for the current locale. The answer is copied because later setlocale
    // calls may overwrite the text it points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* commaLocales[] = {"sv_SE.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"};
    const char* chosen = nullptr;
    // setlocale returns null and changes nothing when a locale is not installed; the first that
    // succeeds stays in force for the checks below.
    for (const char* name : commaLocales)
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    if (chosen == nullptr)
        GTEST_SKIP() << "no decimal-comma locale is installed (the setup script generates sv_SE.UTF-8)";
    // Without a real decimal comma the checks below would pass and prove nothing about the locale.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    ExpectEveryFieldReadsAsWritten();
    // A reader that followed the locale would give 1.5 here.
    EXPECT_TRUE(SameDouble(ReadReal("1,5", kRealFallback), kRealFallback));
    // The locale belongs to the whole process, so later tests would otherwise run with the comma.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(FieldGrammar, ReadsTextsLongerThanAField)
{
    // This is the exact decimal value of the double nearest to 0.1, so reading all its digits must
    // give that double.
    EXPECT_EQ(ReadReal("0.1000000000000000055511151231257827021181583404541015625", 0.0), 0.1);
    EXPECT_EQ(ReadReal(std::string(400, '0') + "1", 0.0), 1.0);
    // The digits alone are 1e400, beyond the largest double, but the exponent brings the value
    // back to 1. Overflow can be decided only once both are combined.
    EXPECT_EQ(ReadReal("1" + std::string(400, '0') + "e-400", 0.0), 1.0);
    EXPECT_EQ(ReadCount(std::string(50, '0') + "42", 0), 42u);
}

// A number that equals the fallback is still a number.
TEST(FieldGrammar, TellsANumberThatEqualsTheFallbackFromNoNumber)
{
    // ReadReal would return 777.25 for both "777.25" and "777,25"; only the optional from
    // ParseReal tells them apart.
    EXPECT_EQ(ParseReal("777.25"), kRealFallback);
    EXPECT_EQ(ParseCount("4384"), kCountFallback);
    EXPECT_EQ(ParseReal("777,25"), std::nullopt);
    EXPECT_EQ(ParseCount("4384.0"), std::nullopt);
}

// Any double, written as its text and read back as a field is read, is the same double.
TEST(RealText, IsTheShortestTextThatReadsBackExactly)
{
    // The sum 0.1 + 0.2 needs all 17 digits to read back, -0.0 keeps its sign, and an exponent has
    // at least two digits, as in "1e-05".
    const std::vector<std::pair<double, std::string>> known = {
        {-0.745464, "-0.745464"}, {1.2, "1.2"}, {-2.0, "-2"}, {-0.0, "-0"}, {1e-5, "1e-05"}, {1e21, "1e+21"},
        {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& [value, text] : known)
        EXPECT_EQ(RealText(value), text);

    // The fixed seed gives a build the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(19);
    std::vector<double> values = {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(), -std::numeric_limits<double>::max()};
    for (int i = 0; i < 100000; ++i) {
        // Random bits reach doubles of every scale, subnormals included. Patterns with all
        // exponent bits set are infinities or NaNs and are left out below.
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value))
            values.push_back(value);
        // Shifting by 11 leaves 53 bits, which a double holds exactly; the scale is then a power
        // of two from 1 down to 2^-79.
        values.push_back(std::ldexp(double(random() >> 11), -int(random() % 80))); // near the pictures' scales
    }
    // Text that can't be read back becomes a NaN, which matches none of these finite values, so it
    // fails too. Comparing bits also catches a lost minus sign on zero.
    for (const double value : values)
        ASSERT_EQ(std::bit_cast<uint64_t>(ParseReal(RealText(value)).value_or(std::nan(""))),
                  std::bit_cast<uint64_t>(value))
            << RealText(value);
}

} // namespace
