// What the renderer's commands say on standard error, and how they quote what the user wrote.
#include "messages.h"

#include <algorithm>
#include <cstdio>

namespace {

// Writes the commands' notes and errors to standard error and quotes user text for them. Fail and
// the fallback notes go through Note, which adds the program's name; the drawing time is printed
// without it.
constexpr size_t kLongestQuote = 64;
constexpr size_t kQuotedEnds = 30;

// Where a text may be cut without splitting a UTF-8 character: not before a continuation byte.
size_t CharacterStart(std::string_view text, size_t at)
{
    // Steps back over continuation bytes (10xxxxxx) to the byte that leads the character; a
    // position at the text's end is returned unchanged.
    while (at > 0 && at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

} // namespace

int Fail(const std::string& message)
{
    Note(message);
    return kUsageError;
}

void Note(const std::string& message)
{
    std::fprintf(stderr, "kvirlamo-render: %s\n", message.c_str());
}

void NoteFallback(View view, const std::string& name, const std::string& text)
{
    // A name that matches none of the view's fields gives no note.
    for (const FieldFacts& field : FieldFactsOf(view))
        if (field.name == name && !IsNumberOfField(field, text))
            Note(name + " " + Quoted(text) + " is no number; it takes the fallback " + FallbackText(field));
}

void NoteFallbacks(View view, const ViewFields& fields)
{
    for (const auto& [name, text] : FieldTexts(fields))
        NoteFallback(view, name, text);
}

void ReportDrawingTime(const std::string& what, std::chrono::duration<double> drawing, unsigned threads)
{
    std::fprintf(stderr, "%s%sdrawn in %.1f ms by %u thread%s\n", what.c_str(), what.empty() ? "" : " ",
                 drawing.count() * 1000, threads, threads == 1 ? "" : "s");
}

std::string Quoted(std::string_view text)
{
    std::string quoted = "'";
    if (text.size() <= kLongestQuote) {
        quoted += text;
    } else {
        // A text of 100 bytes keeps bytes 0 to 29 and 70 to 99. Both cuts move backwards, so a
        // split character is dropped from the head but kept whole in the tail.
        quoted += text.substr(0, CharacterStart(text, kQuotedEnds));
        quoted += "...";
        quoted += text.substr(CharacterStart(text, text.size() - kQuotedEnds));
    }
    return quoted + "'";
}

std::string ShellWord(const std::string& word)
{
    const auto safe = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("._+-=,/:@%").find(c) != std::string_view::npos;
    };
    // An empty word must be quoted, or the shell would see no word at all.
    if (!word.empty() && std::ranges::all_of(word, safe))
        return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, adds \' and opens them
    // again: it's becomes 'it'\''s'.
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
