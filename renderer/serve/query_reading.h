// Reading a request's query (the part of its address after '?') into field texts, with every part
// of it bounded: its length, its names, the length of each text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// The longest query that the server reads, and the longest text of one field in it.
inline constexpr size_t kLongestQuery = 2048;
inline constexpr size_t kLongestValue = 64;

using QueryTexts = std::map<std::string, std::string, std::less<>>;

// The query's NAME=TEXT items, percent-decoded, each name one of `names` and given once; or the
// one-line reason why the query is none such.
std::variant<QueryTexts, std::string> ReadQuery(std::string_view query, std::span<const std::string_view> names);

// The real number in the named text: finite, its size at most `largest`; `fallback` when it is not
// given (none: it must be). The reason when it is no such number.
std::variant<double, std::string> ReadRealText(const QueryTexts& texts, std::string_view name, double largest,
                                               std::optional<double> fallback = std::nullopt);

// The whole number in the named text, in decimal digits, from `least` to `most`; likewise.
std::variant<uint32_t, std::string> ReadWholeText(const QueryTexts& texts, std::string_view name, uint32_t least,
                                                  uint32_t most, std::optional<uint32_t> fallback = std::nullopt);
