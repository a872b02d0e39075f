// Reading the text of a number field, with a fallback for any text that is not a valid number.
#pragma once

#include <cstdint>
#include <string_view>

// A decimal number: spaces, an optional sign, digits with an optional "." and exponent.
// The nearest double, whatever the process's locale; the fallback when the text is not valid.
double ReadReal(std::string_view text, double fallback);

// A signed 64-bit integer, decimal or hexadecimal ("$", "x", "0x" prefixes), reduced to its
// low 32 bits; the fallback when the text is not valid.
uint32_t ReadCount(std::string_view text, uint32_t fallback);
