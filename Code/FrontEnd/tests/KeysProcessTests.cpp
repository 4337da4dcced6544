// The key configuration and the pause, end to end: from a fresh start (no
// game played before), Escape leaves the key configuration; the pause
// command rebound there to another key pauses the next game with that key
// (its old key no longer does), and the paused game shows its sign. The
// controls are found where the screens' descriptions place them; pictures
// are kept in the build folder's test-artefacts/keys.
#include "support/LayoutProcessTest.h"

namespace {

constexpr int kPauseCommand = 77;
constexpr int kGameCategory = 4;
constexpr const char* kKeysLive = "Screen live: key configuration; controls";
constexpr const char* kOptionsLive = "Screen live: options menu; controls";

// The commands of a key-configuration category in table order, as the
// screen lists them (the hot-key table of the game data's sources).
std::vector<int> CategoryCommands(int category)
{
    std::ifstream in(std::string(OT_SOURCE_DIR) + "/Data/tables/Data_HotKeys.txt");
    std::vector<int> commands;
    std::string line;
    while (std::getline(in, line)) {
        int row = 0, c1 = 0;
        if (std::sscanf(line.c_str(), "row %d C1=%d", &row, &c1) == 2 && c1 == category)
            commands.push_back(row);
    }
    return commands;
}

class KeysProcessTest : public LayoutProcessTest
{
protected:
    KeysProcessTest() : LayoutProcessTest("keys") {}
};

TEST_F(KeysProcessTest, APauseKeyReboundFromAFreshStartPausesTheNextGameWithItsSign)
{
    Start();
    ASSERT_TRUE(WaitLog("Main menu intro begins")) << Log();
    FindWindow();
    Key("Escape");  // the intro to its rest pose
    ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
    ClickControl("Main_Menu", "button", 364);  // Options
    ASSERT_TRUE(WaitLog(kOptionsLive)) << Log();
    ClickControl("Options_Menu", "button", 185);  // Keys
    ASSERT_TRUE(WaitLog(kKeysLive)) << Log();

    // Escape leaves the key configuration for the options menu (the key
    // file is written on every leave).
    Key("Escape");
    ASSERT_TRUE(WaitAfter(kKeysLive, kOptionsLive)) << Log();
    EXPECT_NE(Log().find("Key file written"), std::string::npos) << Log();
    ClickControl("Options_Menu", "button", 185);
    ASSERT_TRUE(WaitAfter(kOptionsLive, kKeysLive)) << Log();

    // The game category, the pause command's row, and K for it.
    const std::vector<int> commands = CategoryCommands(kGameCategory);
    const auto at = std::find(commands.begin(), commands.end(), kPauseCommand);
    ASSERT_NE(at, commands.end());
    ClickRow("Key_Configuration", 494, kGameCategory);
    ClickRow("Key_Configuration", 497, static_cast<int>(at - commands.begin()));
    Key("k");
    ASSERT_TRUE(WaitLog("Key configuration: command 77 takes key 37 with modifiers 0")) << Log();
    Shot("01_pause_on_k");
    ClickControl("Key_Configuration", "button", 687);  // OK
    ASSERT_TRUE(WaitAfter("takes key 37", "Key file written")) << Log();
    ASSERT_TRUE(WaitAfter("Key file written", kOptionsLive)) << Log();
    EXPECT_TRUE(fs::exists(m_Game / "Interface" / "Keys" / "User Keys.key"));

    // Back to the main menu and into a skirmish.
    Shot("02_options_again");
    ClickControl("Options_Menu", "button", 184);  // Back
    ASSERT_TRUE(WaitAfter("Key file written", kMainMenuLive)) << Log();
    StartASkirmish();
    if (HasFatalFailure())
        return;
    Shot("03_playing");

    // P, the old key, does nothing; K pauses (one pause, no resume between).
    Key("p");
    Key("k");
    ASSERT_TRUE(WaitLog("Game paused")) << Log();
    EXPECT_EQ(Count("Game paused"), 1u) << Log();
    EXPECT_EQ(Count("Game resumed"), 0u) << Log();

    // The sign: the paused label's text over the world, which the frame
    // before the pause did not show.
    const ControlRect sign = ScreenControl("Console_Dragon", "label", 1);
    ASSERT_TRUE(sign.found);
    size_t shown = 0;
    for (int tries = 0; tries < 40 && shown < 30; ++tries) {
        Shot("04_paused");
        shown = NearColour("04_paused", sign, 0xF0, 0xE0, 0xC0);
        if (shown < 30)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_GE(shown, 30u) << "no pause sign";
    EXPECT_LT(NearColour("03_playing", sign, 0xF0, 0xE0, 0xC0), shown / 4);

    Key("k");
    ASSERT_TRUE(WaitLog("Game resumed")) << Log();
    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
