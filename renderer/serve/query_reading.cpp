// Reading a request's query into field texts, with every part of it bounded.
#include "query_reading.h"

#include "renderer/output/messages.h"

#include "fractal/fields/field_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Turns a raw query into a map of known names to short printable texts, then reads numbers out of
// that map. ReadQuery cuts the query at & and = before it decodes, so an encoded & or = stays part
// of its text. The number readers look names up in the finished map and check ranges. A refusal
// comes back as a one-line reason in the variant's string.
std::optional<int> HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// The text with %XX and '+' decoded; none when a %XX is cut short or a character is not printable ASCII.
std::optional<std::string> Decoded(std::string_view text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: for "%4" at i = 0, i + 2 equals the size 2, so
            // nothing is read and the text is refused.
            const auto high = i + 2 < text.size() ? HexDigit(text[i + 1]) : std::nullopt;
            const auto low = i + 2 < text.size() ? HexDigit(text[i + 2]) : std::nullopt;
            if (!high || !low)
                return std::nullopt;
            // %2B gives 2 * 16 + 11 = 43, a plus sign, which stays one because only a raw '+'
            // becomes a space.
            c = char(*high * 16 + *low);
            i += 2;
        }
        // Checked after decoding, so %0A is refused just like a raw line break.
        if (uint8_t(c) < 0x20 || uint8_t(c) > 0x7E)
            return std::nullopt;
        decoded += c;
    }
    return decoded;
}

} // namespace

std::variant<QueryTexts, std::string> ReadQuery(std::string_view query, std::span<const std::string_view> names)
{
    if (query.size() > kLongestQuery)
        return "the query is longer than " + std::to_string(kLongestQuery) + " bytes";
    QueryTexts texts;
    for (size_t at = 0; at < query.size();) {
        // The last item has no & after it: find gives npos, min makes that the query's size, and
        // the next start lies past the end. An empty query gives an empty map, and one trailing &
        // is accepted, but an empty item before an & is refused for lacking its '='.
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string_view item = query.substr(at, end - at);
        at = end + 1;
        const size_t equals = item.find('=');
        const auto name = Decoded(item.substr(0, equals));
        const auto text = equals == std::string_view::npos ? std::nullopt : Decoded(item.substr(equals + 1));
        if (!name || !text)
            return "the query is not NAME=TEXT&...: " + Quoted(item);
        if (std::ranges::find(names, *name) == names.end()) {
            std::string known;
            for (const std::string_view known_name : names)
                known += known.empty() ? std::string(known_name) : ", " + std::string(known_name);
            return "unknown name " + Quoted(*name) + " in the query; this address takes " + known;
        }
        // Counts decoded characters, so %41 is one.
        if (text->size() > kLongestValue)
            return *name + " is longer than " + std::to_string(kLongestValue) + " characters";
        // emplace leaves an existing entry alone and reports false, which is how a repeated name
        // shows.
        if (!texts.emplace(*name, *text).second)
            return *name + " is given more than once";
    }
    return texts;
}

std::variant<double, std::string> ReadRealText(const QueryTexts& texts, std::string_view name, double largest,
                                               std::optional<double> fallback)
{
    const auto found = texts.find(name);
    if (found == texts.end()) {
        if (fallback)
            return *fallback;
        return std::string(name) + " is missing";
    }
    const auto value = ParseReal(found->second);
    // NaN compares false with everything and would pass the size test, hence isfinite.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > largest)
        return std::string(name) + " " + Quoted(found->second) + " is not a decimal number from " +
               RealText(-largest) + " to " + RealText(largest);
    return *value;
}

std::variant<uint32_t, std::string> ReadWholeText(const QueryTexts& texts, std::string_view name, uint32_t least,
                                                  uint32_t most, std::optional<uint32_t> fallback)
{
    const auto found = texts.find(name);
    if (found == texts.end()) {
        if (fallback)
            return *fallback;
        return std::string(name) + " is missing";
    }
    const std::string& text = found->second;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing characters, as in "12x". The range is tested in 64 bits, since
    // 4294967296 narrowed first would become 0.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::string(name) + " " + Quoted(text) + " is not a whole number from " + std::to_string(least) +
               " to " + std::to_string(most);
    return uint32_t(value);
}
