// The key configuration and the pause, end to end: from a fresh start (no
// game played before), Escape leaves the key configuration; the pause
// command rebound there to another key pauses the next game with that key
// (its old key no longer does), and the paused game shows its sign. The
// controls are found where the screens' descriptions place them; pictures
// are kept in the build folder's test-artefacts/keys.
#include "support/GameProcessTest.h"
#include "support/ScreenLayout.h"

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

class KeysProcessTest : public GameProcessTest
{
protected:
    KeysProcessTest() : GameProcessTest("keys") {}

    // A click as a person makes it: the pointer comes to rest on the point
    // before the button goes down (a press in the same instant as the move
    // can reach a screen before its pointer has moved).
    void Press(float fx, float fy)
    {
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(fx), Y(fy)}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_EQ(RunTool({"xdotool", "click", "1"}), 0);
    }

    // A click on a control of a screen, on its text.
    void ClickControl(const std::string& screen, const std::string& kind, int id)
    {
        const ControlRect r = ScreenControl(screen, kind, id);
        ASSERT_TRUE(r.found) << screen << " " << id;
        Press(r.TextX(), r.CentreY());
    }

    // A click on a row of a list of a screen.
    void ClickRow(const std::string& screen, int id, int row)
    {
        const ControlRect r = ScreenControl(screen, "listbox", id);
        ASSERT_TRUE(r.found && r.rowHeight > 0) << screen << " " << id;
        Press(r.x + r.w / 4, r.y + (static_cast<float>(row) + 0.5f) * r.rowHeight);
    }

    // Pixels of a kept picture inside a rectangle (fractions) that are near
    // a colour.
    size_t NearColour(const std::string& name, const ControlRect& r, int red, int green, int blue) const
    {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        if (!ReadShot(name, &width, &height, &rgb))
            return 0;
        size_t count = 0;
        for (int y = static_cast<int>(r.y * height); y < static_cast<int>((r.y + r.h) * height); ++y)
            for (int x = static_cast<int>(r.x * width); x < static_cast<int>((r.x + r.w) * width); ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                if (std::abs(p[0] - red) < 40 && std::abs(p[1] - green) < 40 && std::abs(p[2] - blue) < 40)
                    ++count;
            }
        return count;
    }

    size_t Count(const std::string& text) const
    {
        const std::string log = Log();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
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
    ClickControl("Main_Menu", "button", 363);  // New Game
    ASSERT_TRUE(WaitLog("Screen live: single-player menu; controls")) << Log();
    ClickControl("Single_Player_Menu", "button", 439);  // Skirmish
    ASSERT_TRUE(WaitLog("Screen live: skirmish set-up; controls")) << Log();
    ClickRow("Main_Menu2_Skirmish_Demo", 461, 0);  // the first map
    ASSERT_TRUE(WaitLog("Skirmish map: ")) << Log();
    ClickControl("Main_Menu2_Skirmish_Demo", "button", 520);  // Start
    ASSERT_TRUE(WaitLog("First game turn drawn")) << Log();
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
