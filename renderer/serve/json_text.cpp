// The few JSON texts that the server answers with, written by hand.
#include "json_text.h"

#include <cstdio>

// Builds JSON by joining pieces of text: strings are escaped here, but member values go in as they
// are, so callers pass finished JSON, such as a nested object.
std::string JsonString(std::string_view text)
{
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (uint8_t(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string JsonObject(std::initializer_list<std::pair<std::string_view, std::string>> members)
{
    std::string json = "{";
    for (const auto& [name, value] : members) {
        // Past the first member the text is longer than the opening brace, so a comma is due.
        if (json.size() > 1)
            json += ',';
        json += JsonString(name) + ":" + value;
    }
    return json + "}";
}
