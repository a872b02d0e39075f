// Reading the text of a number field exactly, or with a fallback for any text that is not a valid number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A decimal number: spaces, an optional sign, digits with an optional "." and exponent. The nearest
// double, whatever the process's locale; none when the text is not valid.
std::optional<double> ParseReal(std::string_view text);

// A signed 64-bit integer, decimal or hexadecimal ("$", "x", "0x" prefixes), reduced to its low 32
// bits; none when the text is not valid.
std::optional<uint32_t> ParseCount(std::string_view text);

// The window's reading: the number, or the fallback when the text is not valid.
double ReadReal(std::string_view text, double fallback);
uint32_t ReadCount(std::string_view text, uint32_t fallback);

// The shortest text that ParseReal reads as exactly this finite value.
std::string RealText(double value);
