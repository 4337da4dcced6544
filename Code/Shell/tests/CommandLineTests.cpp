#include "Shell/CommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Switch(const char* line, const char* name, int* found = nullptr)
{
    CommandLine c;
    c.Set(Z_String(line));
    Z_String out(u"unchanged");
    const int r = c.GetSwitch(Z_String(name), out);
    if (found)
        *found = r;
    return out.IsEmpty() ? std::string() : std::string(out.GetNarrow());
}

struct SwitchCase {
    const char* line;
    const char* name;
    int found;
    const char* value;
};

TEST(CommandLine, SwitchLookups)
{
    const SwitchCase cases[] = {
        {"game.exe -map Foo -Name Bar", "map", 1, "Foo"},
        {"game.exe -map Foo -Name Bar", "Name", 1, "Bar"},
        {"game.exe -map Foo -skipsplash", "skipsplash", 1, ""},
        {"game.exe -map \"Two Words\" -x", "map", 1, "Two Words"},
        {"game.exe -map   \"\"quoted\"\"   ", "map", 1, "quoted"},
        {"game.exe -map Center-Ring", "map", 1, "Center"},
        {"game.exe -Portal 5", "Port", 1, "al 5"},
        {"game.exe +skipsplash", "skipsplash", 1, ""},
        {"game.exe +map a+b", "map", 1, "a"},
        {"game.exe /MAP Foo /x", "map", 1, "Foo"},
        {"game.exe -MAP Foo", "map", 1, "Foo"},
        {"game.exe -map", "map", 1, ""},
        {"game.exe map Foo", "map", 0, "unchanged"},
        {"", "map", 0, "unchanged"},
        {"game.exe -map Foo", "", 1, "map Foo"},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.name);
        int found = -1;
        EXPECT_EQ(Switch(c.line, c.name, &found), c.value);
        EXPECT_EQ(found, c.found);
    }
}

TEST(CommandLine, PrefixesAreTriedInOrder)
{
    // The "-" form wins over an earlier "/" form.
    EXPECT_EQ(Switch("game.exe /map One -map Two", "map"), "Two");
    CommandLine c;
    c.Set(Z_String("game.exe /map One -map Two"));
    Z_String out;
    EXPECT_EQ(c.GetSwitchWithPrefix(Z_String("/"), Z_String("map"), out), 1);
    EXPECT_STREQ(out.GetNarrow(), "One -map Two");
}

TEST(CommandLine, LoadLowerCasesTheProcessLine)
{
    // The program's path is written with backslashes, so that its folders
    // ("/maps/...") are never taken for switches.
    const char* argv[] = {"/opt/maps/Game Folder/Orvane_Tessel_Demo", "/MAP", "Mixed Case", "/Host", ""};
    CommandLine::SetProcessCommandLine(5, argv);
    EXPECT_STREQ(CommandLine::GetProcessCommandLine().GetNarrow(),
                 "\"\\opt\\maps\\Game Folder\\Orvane_Tessel_Demo\" /MAP \"Mixed Case\" /Host \"\"");
    CommandLine c;
    EXPECT_EQ(c.Load(), 1);
    EXPECT_STREQ(c.GetText().GetNarrow(),
                 "\"\\opt\\maps\\game folder\\orvane_tessel_demo\" /map \"mixed case\" /host \"\"");
    Z_String out;
    ASSERT_EQ(c.GetSwitch(Z_String("Map"), out), 1);
    EXPECT_STREQ(out.GetNarrow(), "mixed case");
    // Without a later "/" the value runs to the end of the line.
    c.Set(Z_String("game -map \"a b\" /x \"c\""));
    ASSERT_EQ(c.GetSwitch(Z_String("map"), out), 1);
    EXPECT_STREQ(out.GetNarrow(), "a b\" /x \"c");
    CommandLine::SetProcessCommandLine(Z_String());
}

}  // namespace
