/*
 * Checks how a switch and its value are cut out of a command line, and how a parsed line changes
 * the launch settings. The first tests mostly put text straight into a CommandLine object and look
 * switches up in it. The later ones store a process-wide line, run ParseCommandLine and read the
 * outcome from globals such as gGameSetup and gRoomName. Those globals outlive a single test, so
 * the fixture seeds them with recognisable values before a test and resets the launch state after
 * it.
 */
#include "Shell/CommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Switch(const char* line, const char* name, int* found = nullptr)
{
    CommandLine c;
    c.Set(Z_String(line));
    // The marker tells a failed lookup from an empty value: a missing switch leaves "unchanged" in
    // place, while a switch without a value overwrites it with nothing.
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

TEST(CommandLineTest, SwitchLookups)
{
    // A name matches as a prefix and the value starts right behind it, so "Port" finds "-Portal 5"
    // and yields "al 5". The value ends at the next prefix character, even inside a word:
    // "Center-Ring" gives "Center". Spaces and quotes around it are trimmed. An empty name matches
    // at the first "-", which gives "map Foo". The skipped program path ends at its closing quote,
    // or at the first space when it is unquoted.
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
        // The program's own path is not searched.
        {"\\srv\\web-hosting\\game", "Host", 0, "unchanged"},
        {"\"\\my games\\-map\\game\" -skipsplash", "map", 0, "unchanged"},
        {"\"\\my games\\game\" -map Foo", "map", 1, "Foo"},
        {"\\web-hosting\\game -host", "Host", 1, ""},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.name);
        int found = -1;
        EXPECT_EQ(Switch(c.line, c.name, &found), c.value);
        EXPECT_EQ(found, c.found);
    }
}

TEST(CommandLineTest, PrefixesAreTriedInOrder)
{
    // The "-" form wins over an earlier "/" form.
    EXPECT_EQ(Switch("game.exe /map One -map Two", "map"), "Two");
    CommandLine c;
    c.Set(Z_String("game.exe /map One -map Two"));
    Z_String out;
    // Only the given prefix ends a value here, so the "-" of "-map" stays part of the text found
    // after "/map".
    EXPECT_EQ(c.GetSwitchWithPrefix(Z_String("/"), Z_String("map"), out), 1);
    EXPECT_STREQ(out.GetNarrow(), "One -map Two");
}

TEST(CommandLineTest, LoadLowerCasesTheProcessLine)
{
    // The program's path is written with backslashes, so that its folders
    // ("/maps/...") are never taken for switches.
    const char* argv[] = {"/opt/maps/Game Folder/Orvane_Tessel_Demo", "/MAP", "Mixed Case", "/Host", ""};
    CommandLine::SetProcessCommandLine(5, argv);
    // Arguments holding a space are quoted, and so is the empty one, which would otherwise vanish
    // from the line. Letter case is still intact here; Load lowers it.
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
    // Trimming takes only the outermost quotes, so the inner ones around /x remain.
    EXPECT_STREQ(out.GetNarrow(), "a b\" /x \"c");
    // The process line is static and would otherwise carry over into later tests.
    CommandLine::SetProcessCommandLine(Z_String());
}

}  // namespace

#include "Interface/PlayerProfileManager.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MainMenu.h"
#include "Game/GameSetup.h"
#include "Interface/InterfaceManager.h"
#include "Game/GlobalObjects.h"

namespace {

class ParseCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gGameSetup.Reset();
        // Neither 1 (host) nor 2 (connect), so a test can tell that parsing left the type alone.
        gGameSetup.GameType = -1;
        gGameSetup.m_PlaceLevelObjects = 0;
        gLaunchedFromCommandLine = 0;
        gUseDefaultMap = 0;
        InterfaceManager::SetDirectLaunch(0);
        BattleScriptInterface::DisableUserSkip();
        PlayerProfileManager::SetPlayerName(Z_String(u"before"));
        gRoomName = Z_String(u"old room");
    }
    // Nothing of a parsed launch is left for the tests after: a pending
    // command-line host would be continued when a later test's game ends.
    void TearDown() override
    {
        CommandLine::SetProcessCommandLine(Z_String());
        gLaunchedFromCommandLine = 0;
        gUseDefaultMap = 0;
        InterfaceManager::SetDirectLaunch(0);
        gGameSetup.Reset();
    }
    void Parse(const char* line)
    {
        CommandLine::SetProcessCommandLine(Z_String(line));
        // Success is expected even for lines whose map name or address is refused.
        EXPECT_EQ(ParseCommandLine(), 1);
    }
    static std::string Text(const Z_String& s) { return s.IsEmpty() ? std::string() : s.GetNarrow(); }
    static std::string PlayerName()
    {
        Z_String name;
        PlayerProfileManager::GetPlayerName(name);
        return Text(name);
    }
};

TEST_F(ParseCommandLineTest, MapInUpperCaseWithSlashComesBackLowerCase)
{
    Parse("game.exe /MAP Twin_Rivers.LVL");
    EXPECT_EQ(Text(gGameSetup.m_MapName), "twin_rivers.lvl");
    EXPECT_EQ(BattleScriptInterface::IsUserSkipEnabled(), 1);
    EXPECT_EQ(gGameSetup.m_PlaceLevelObjects, 1u);
    // No host and no join: the launch state stays as it was.
    EXPECT_EQ(gGameSetup.GameType, -1);
    EXPECT_EQ(gLaunchedFromCommandLine, 0);
    EXPECT_EQ(InterfaceManager::GetDirectLaunch(), 0);
    EXPECT_EQ(PlayerName(), "before");
    EXPECT_EQ(Text(gRoomName), "");  // a missing "Room" empties it
}

TEST_F(ParseCommandLineTest, MapNamesThatLeaveTheLevelsFolderAreIgnored)
{
    // The "-" prefix lets "/etc/passwd" through as one whole value, so it is the map name check
    // that must refuse it. The last two lines both come down to an empty name.
    for (const char* line : {"game.exe -map ..\\..\\secret", "game.exe -map /etc/passwd", "game.exe -map c:x",
                             "game.exe -map", "game.exe -map \"\""}) {
        SCOPED_TRACE(line);
        gGameSetup.m_MapName = Z_String(u"kept");
        Parse(line);
        EXPECT_EQ(Text(gGameSetup.m_MapName), "kept");
    }
}

TEST_F(ParseCommandLineTest, HostWithNameAndRoom)
{
    Parse("game.exe -Name Hero_One -Host -Room Friday Night");
    EXPECT_EQ(PlayerName(), "hero_one");
    EXPECT_EQ(Text(gRoomName), "friday night");
    EXPECT_EQ(gGameSetup.GameType, 1);
    EXPECT_EQ(gLaunchedFromCommandLine, 1);
    EXPECT_EQ(gUseDefaultMap, 1);
    EXPECT_EQ(InterfaceManager::GetDirectLaunch(), 1);
    EXPECT_FALSE(gGameSetup.m_HostAddress.IsSet());
}

TEST_F(ParseCommandLineTest, EmptyNameKeepsThePlayerName)
{
    // The "-" of "-Host" ends the name at once, leaving it empty. Unlike the room name, an empty
    // player name does not replace the old one.
    Parse("game.exe -Name -Host");
    EXPECT_EQ(PlayerName(), "before");
}

struct ConnectCase {
    const char* line;
    bool addressSet;
    uint16_t port;
};

TEST_F(ParseCommandLineTest, ConnectSetsTheHostAddress)
{
    // Port 0, a missing port and one above 65535 fall back to 7175; cutting 70000 to 16 bits would
    // give 4464 instead. In "-Port -5" the second "-" ends the value, so the port is empty. A
    // refused address still counts as a connect launch, with type 2 but no address set.
    const ConnectCase cases[] = {
        {"game.exe -Connect 10.0.0.5 -Port 0", true, 7175},
        {"game.exe -Connect 10.0.0.5", true, 7175},
        {"game.exe -Connect 10.0.0.5 -Port 7177", true, 7177},
        {"game.exe -Connect 10.0.0.5 -Port 70000", true, 7175},
        {"game.exe -Connect 10.0.0.5 -Port -5", true, 7175},
        {"game.exe -Connect host.example", false, 0},
        {"game.exe -Connect 0.1.2.3", false, 0},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Without this, an address from the previous case could hide that the current one was
        // refused.
        gGameSetup.m_HostAddress.Clear();
        gGameSetup.GameType = -1;
        Parse(c.line);
        EXPECT_EQ(gGameSetup.GameType, 2);
        EXPECT_EQ(gLaunchedFromCommandLine, 1);
        EXPECT_EQ(gGameSetup.m_HostAddress.IsSet(), c.addressSet);
        if (c.addressSet) {
            EXPECT_EQ(gGameSetup.m_HostAddress.GetPort(), c.port);
            EXPECT_EQ(gGameSetup.m_HostAddress.GetKind(), 2u);
            const uint8_t* b = gGameSetup.m_HostAddress.GetBytes();
            EXPECT_EQ(b[0], 10);
            EXPECT_EQ(b[3], 5);
        }
    }
}

}  // namespace
