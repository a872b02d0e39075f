// Fuzzes the reading of the field texts: the whole input is one text, read as a real and as a count.
//
// Beyond running clean under the sanitizers: a text is taken as a number or as not one whatever the
// fallback; a real it reads is the one that the C library reads in the C locale (while the process
// runs in a decimal-comma locale where there is one), and comes back from its shortest text; a count
// comes back from its decimal and its hexadecimal text.
#include "fractal/fields/field_reading.h"

#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace {

const locale_t kCLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "field_text_fuzzer: %s\n", what);
    std::abort();
}

// Whether the text holds a digit before any exponent: the texts that strtod reads as well.
bool HasMantissaDigit(std::string_view text)
{
    for (const char c : text) {
        if (c == 'e' || c == 'E')
            return false;
        if (c >= '0' && c <= '9')
            return true;
    }
    return false;
}

void CheckReal(std::string_view text)
{
    const double value = ReadReal(text, 0.5);
    if (!SameBits(value, ReadReal(text, -0.25))) {
        if (!SameBits(value, 0.5))
            Fail("a text is read as another number with another fallback");
        return; // no number
    }
    if (HasMantissaDigit(text)) {
        const std::string copy(text);
        char* end = nullptr;
        const double libc = strtod_l(copy.c_str(), &end, kCLocale);
        if (end == copy.c_str() + copy.size() && !SameBits(value, libc))
            Fail("a real is read otherwise than strtod reads it");
    }
    if (std::isfinite(value)) {
        char shortest[64];
        const auto [end, error] = std::to_chars(shortest, shortest + sizeof shortest, value);
        if (error != std::errc() || !SameBits(ReadReal(std::string_view(shortest, end - shortest), 0.5), value))
            Fail("a real does not come back from its shortest text");
    }
}

void CheckCount(std::string_view text)
{
    const uint32_t value = ReadCount(text, 7);
    if (value != ReadCount(text, 8)) {
        if (value != 7)
            Fail("a text is read as another count with another fallback");
        return; // no number
    }
    char hex[16] = "$";
    const auto end = std::to_chars(hex + 1, hex + sizeof hex, value, 16).ptr;
    if (ReadCount(std::to_string(value), 7) != value || ReadCount(std::string_view(hex, end - hex), 7) != value)
        Fail("a count does not come back from its text");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_ALL, "sv_SE.UTF-8"); // a decimal comma, where the machine has the locale
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckReal(text);
    CheckCount(text);
    return 0;
}
