// Fuzzes reading the renderer's command line: the input is its arguments, split at each NUL byte.
//
// Beyond running clean under the sanitizers: the command line that a picture records of itself
// (PictureCommand), read back as a shell reads it, asks for the same picture.
#include "renderer/command_line/render_request.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace {

void Fail(const char* what, const std::string& command)
{
    std::fprintf(stderr, "command_line_fuzzer: %s: %s\n", what, command.c_str());
    std::abort();
}

// The words of a command line as a POSIX shell splits them: blanks, single quotes and backslashes.
std::vector<std::string> ShellWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            const size_t close = line.find('\'', i + 1);
            if (close == std::string::npos)
                Fail("an unclosed quote", line);
            word += line.substr(i + 1, close - i - 1);
            i = close;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += char(data[i]);
    }
    if (size == 0)
        arguments.clear();

    const auto parsed = ParseCommandLine(arguments);
    const auto* request = std::get_if<PictureRequest>(&parsed);
    if (!request)
        return 0;
    const std::string command = PictureCommand(request->picture);
    std::vector<std::string> again = ShellWords(command);
    // A text that is no number stays in the picture's fields as given, read as the window reads it.
    again.insert(again.end(), {"--window-fallbacks", "-o", "picture.png"});
    const auto reparsed = ParseCommandLine(again);
    const auto* same = std::get_if<PictureRequest>(&reparsed);
    if (!same)
        Fail("the picture's own command line is refused", command);
    if (PictureCommand(same->picture) != command)
        Fail("the picture's own command line asks for another picture", command);
    return 0;
}
