// Tests of the renderer's option table: every option is in the manual page, and the usage and help
// are made from the table.
#include "renderer/command_line/option_table.h"
#include "renderer/command_line/render_help.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The manual page's source with roff's escaped hyphens ("\-") made plain.
std::string ManualText()
{
    std::ifstream file(KVIRLAMO_RENDER_MANUAL);
    std::stringstream read;
    read << file.rdbuf();
    std::string text = read.str();
    for (size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
        text.erase(at, 1);
    return text;
}

TEST(OptionTable, EveryOptionIsInTheManualPageTheUsageAndTheHelp)
{
    const std::string manual = ManualText();
    ASSERT_FALSE(manual.empty()) << KVIRLAMO_RENDER_MANUAL;
    const std::string usage = RenderUsage();
    const std::string help = RenderHelp();
    for (const Option& option : RenderOptions()) {
        const std::string name(option.name);
        const bool described = manual.find(".TP\n.B " + name) != std::string::npos ||
                               manual.find(".TP\n.BI " + name) != std::string::npos;
        EXPECT_TRUE(described) << name << " has no entry of its own in the manual page";
        EXPECT_NE(usage.find(name), std::string::npos) << name;
        EXPECT_NE(help.find("  " + name), std::string::npos) << name;
        EXPECT_FALSE(option.help.empty()) << name;
    }
}

} // namespace
