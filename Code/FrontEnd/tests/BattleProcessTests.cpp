// A fight in the real executable, end to end: two armies that start a dozen
// paces apart on a small meadow, the player's army selected with a left drag
// and sent across with a right double click on the minimap (found where the
// console's description puts it). What the game did is read from its log:
// a unit that dies falls with a death animation, its body comes to rest and
// is gone 11.5 s of game time later, and the shots and blows were heard.
// Pictures are kept in the build folder's test-artefacts/battle.
#include <regex>

#include "support/GameProcessTest.h"
#include "support/MeadowLevel.h"

namespace {

// Its name sorts it first in the set-up's map list.
const std::string kBattleMeadow = MeadowLevel("A Battle Meadow", "Two armies meet on a small meadow.", 26, 38);

constexpr unsigned kMinimap = 161, kPlayerLevel = 557, kComputerLevel = 558, kArmySize = 451;

class BattleProcessTest : public GameProcessTest
{
protected:
    BattleProcessTest() : GameProcessTest("battle") {}

    void WriteBattleLevel() { InstallLevel(m_Game, kBattleMeadow, "A Battle Meadow (2).kdk"); }

    // The captures of the first match of the pattern in the log (valid until
    // the next call); empty while there is none.
    std::smatch Match(const std::string& pattern)
    {
        m_Text = Log();
        std::smatch m;
        std::regex_search(m_Text, m, std::regex(pattern));
        return m;
    }

    std::string m_Text;
};

TEST_F(BattleProcessTest, AUnitKilledInAFightFallsLiesStillAndItsBodyIsGoneLater)
{
    WriteBattleLevel();
    if (HasFatalFailure())
        return;
    StartToTheSkirmishSetUp();
    if (HasFatalFailure())
        return;
    // Both sides at Novice (their units take half of every blow) and large
    // armies, so that the fight lasts while the first bodies lie and go (the
    // game ends a few seconds after a victory).
    for (const unsigned slot : {kPlayerLevel, kComputerLevel}) {
        LayoutBox level;
        ASSERT_TRUE(ReadLayoutBox("Main_Menu2_Skirmish_Demo", slot, &level));
        const std::string chosen = "Skirmish choice: control " + std::to_string(slot) + ", Novice";
        for (int tries = 0; tries < 20 && !WaitLog(chosen, 3.0); ++tries) {
            Click(level.MidX(), level.MidY());
            Click(level.MidX(), level.RowY(0));
        }
        ASSERT_TRUE(WaitLog(chosen, 1.0)) << Log();
    }
    // Large armies (the list's fourth row), six units a side.
    LayoutBox army;
    ASSERT_TRUE(ReadLayoutBox("Main_Menu2_Skirmish_Demo", kArmySize, &army));
    for (int tries = 0; tries < 20 && !WaitLog("Skirmish choice: control 451, Large", 3.0); ++tries) {
        Click(army.MidX(), army.MidY());
        Click(army.MidX(), army.RowY(3));
    }
    ASSERT_TRUE(WaitLog("Skirmish choice: control 451, Large", 1.0)) << Log();
    Click(0.875f, 0.147f);  // the first map of the list
    ASSERT_TRUE(WaitLog("Skirmish map: A Battle Meadow (2).kdk for 2 players")) << Log();
    Click(0.85f, 0.92f);  // Start
    ASSERT_TRUE(WaitLog("First game turn drawn")) << Log();

    // The army stands in the middle of the view: select it and send it to the
    // middle of the map, fighting what it meets on the way.
    LayoutBox minimap;
    ASSERT_TRUE(ReadLayoutBox("Console_Dragon", kMinimap, &minimap));
    Drag(0.35f, 0.25f, 0.65f, 0.55f);
    ASSERT_EQ(
        RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(minimap.MidX()), Y(minimap.MidY())}),
        0);
    ASSERT_EQ(RunTool({"xdotool", "click", "--repeat", "2", "--delay", "80", "3"}), 0);

    // A unit that died fell over with one of its death animations, its body
    // came to rest once the fall had played and was gone 11.5 s of game
    // time after that: the first body that goes is followed back.
    const char* const kGone = "Unit ([0-9]+) \\(kind [0-9]+ of player [0-9]\\): the body is gone at game time ([0-9]+)";
    ASSERT_TRUE(WaitUntil([&](const std::string&) { return !Match(kGone).empty(); })) << Log();
    std::smatch m = Match(kGone);
    const std::string unit = m[1].str();
    const uint32_t goneAt = static_cast<uint32_t>(std::stoul(m[2].str()));
    Shot("01_a_body_gone");
    m = Match("Unit " + unit + " \\(kind [0-9]+ of player [0-9]\\) falls with animation ([0-9-]+)");
    ASSERT_FALSE(m.empty()) << Log();
    const int animation = std::stoi(m[1].str());
    EXPECT_TRUE(animation == 3 || animation == 4 || animation == 5) << animation;
    m = Match("Unit " + unit + " \\(kind [0-9]+ of player [0-9]\\) lies still at game time ([0-9]+)");
    ASSERT_FALSE(m.empty()) << Log();
    const uint32_t restAt = static_cast<uint32_t>(std::stoul(m[1].str()));
    EXPECT_GT(goneAt - restAt, 11500u) << Log();
    EXPECT_LE(goneAt - restAt, 11500u + 200u) << Log();

    // What the fight sounded like: bows let go (event 670), arrows striking
    // bodies (673) and blades striking bodies (680), each taken by the mixer.
    for (const int event : {670, 673, 680})
        EXPECT_TRUE(WaitLog("Sound event " + std::to_string(event) + " first heard", 10.0)) << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
