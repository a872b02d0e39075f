// Tests of how the renderer quotes what the user wrote: a long text by its two ends, a word for a shell.
#include "renderer/output/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A long text is quoted by its two ends, never cut inside a UTF-8 character.
TEST(Messages, QuotesALongTextByItsEnds)
{
    EXPECT_EQ(Quoted("short"), "'short'");
    EXPECT_EQ(Quoted(std::string(64, 'a')), "'" + std::string(64, 'a') + "'");
    EXPECT_EQ(Quoted(std::string(65, 'a')), "'" + std::string(30, 'a') + "..." + std::string(30, 'a') + "'");
    // "ä" is two bytes; the 30th and 31st bytes of this text are one character, kept whole or dropped.
    const std::string text = std::string(29, 'a') + "\xC3\xA4" + std::string(40, 'b') + "\xC3\xA4" + std::string(29, 'c');
    EXPECT_EQ(Quoted(text), "'" + std::string(29, 'a') + "...\xC3\xA4" + std::string(29, 'c') + "'");
}

TEST(Messages, QuotesAWordForAShellOnlyWhereItMust)
{
    const std::pair<std::string, std::string> cases[] = {
        {"X0=-0.5", "X0=-0.5"}, {"N=$40", "'N=$40'"}, {"", "''"}, {"a b", "'a b'"}, {"it's", "'it'\\''s'"}};
    for (const auto& [word, quoted] : cases)
        EXPECT_EQ(ShellWord(word), quoted) << word;
}

} // namespace
