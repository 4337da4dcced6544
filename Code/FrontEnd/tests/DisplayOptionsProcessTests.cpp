// The display and speed options, end to end on a 1280 x 1024 display: the
// main menu's game options and the in-game options panel list every
// resolution up to the display's, a resolution applied there resizes the
// window at once, and the game speed set in a game changes the length of
// its turns from the next turn (set in the main menu, the next game starts
// at it). Controls are found where the screens'
// descriptions place them; pictures are kept in the build folder's
// test-artefacts/display-options.
#include "support/LayoutProcessTest.h"

namespace {

constexpr const char* kGameOptionsLive = "Screen live: game options; controls";
constexpr const char* kPanelLive = "Screen live: options panel; controls";
constexpr const char* kGameMenuLive = "Screen live: game menu; controls";
constexpr const char* kAllSizes =
    "Resolutions offered: 640 x 480, 800 x 600, 856 x 480, 960 x 720, 1024 x 768, 1152 x 864, 1280 x 960, "
    "1280 x 1024";

class DisplayOptionsProcessTest : public LayoutProcessTest
{
protected:
    DisplayOptionsProcessTest() : LayoutProcessTest("display-options") {}

    // Chooses a row of a screen's resolution list and applies it until the
    // display mode is logged (a drop-down list only takes a row once it
    // has opened). A busy machine may take many seconds to change the
    // mode: a try that came while it was changing would press whatever the
    // new layout put under the list, so each try waits long for the change.
    void ChooseResolution(const std::string& screen, int row, const char* size, size_t count)
    {
        const ControlRect combo = ScreenControl(screen, "combobox", 659);
        ASSERT_TRUE(combo.found);
        const float rowHeight = 0.035f;  // the list's rows (list.rowheight)
        const std::string logged = std::string("Display mode: ") + size;
        for (int tries = 0; tries < 4; ++tries) {
            Press(combo.CentreX(), combo.CentreY());
            Press(combo.CentreX(), combo.y + combo.h + (static_cast<float>(row) + 0.5f) * rowHeight);
            ClickControl(screen, "button", 426);  // Apply
            if (WaitCount(logged, count, 60.0))
                return;
        }
        FAIL() << "never applied: " << size << "\n" << Log();
    }

    // A button (its colour 0x3A2A1A) drawn at its place in the window.
    void ExpectDrawn(const std::string& shot, const ControlRect& button)
    {
        ASSERT_TRUE(button.found);
        size_t seen = 0;
        for (int tries = 0; tries < 40 && seen * 2 < PixelsOf(button); ++tries) {
            Shot(shot);
            seen = NearColour(shot, button, 0x3A, 0x2A, 0x1A);
            if (seen * 2 < PixelsOf(button))
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        EXPECT_GE(seen * 2, PixelsOf(button)) << shot;
    }

    size_t PixelsOf(const ControlRect& r) const
    {
        return static_cast<size_t>(r.w * static_cast<float>(m_Width)) * static_cast<size_t>(r.h * static_cast<float>(m_Height));
    }
};

TEST_F(DisplayOptionsProcessTest, ResolutionsUpToTheDisplayApplyAtOnceAndTheSpeedSetsTheTurnLength)
{
    Start();
    ASSERT_TRUE(WaitLog("Main menu intro begins")) << Log();
    FindWindow();
    ASSERT_EQ(m_Width, 1024);
    Key("Escape");
    ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
    ClickControl("Main_Menu", "button", 364);  // Options
    ASSERT_TRUE(WaitLog("Screen live: options menu; controls")) << Log();
    ClickControl("Options_Menu", "button", 187);  // Game options
    ASSERT_TRUE(WaitLog(kGameOptionsLive)) << Log();
    // Every size of the display's modes up to its own 1280 x 1024.
    EXPECT_EQ(Count(kAllSizes), 1u) << Log();

    // The game speed at its fastest (the right end of its slider): the next
    // skirmish starts at it.
    const ControlRect menuSpeed = ScreenControl("Game_Options", "statebutton", 200);
    ASSERT_TRUE(menuSpeed.found);
    Press(menuSpeed.x + menuSpeed.w - 0.005f, menuSpeed.CentreY());
    ASSERT_TRUE(WaitLog("Game speed option 0")) << Log();

    // 800 x 600 (the second row) on Apply: the window takes the size at once
    // and the screen is laid out for it.
    ChooseResolution("Game_Options", 1, "800 x 600", 1);
    if (HasFatalFailure())
        return;
    int width = 0, height = 0;
    for (int tries = 0; tries < 100 && width != 800; ++tries) {
        WindowSize(&width, &height);
        if (width != 800)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    FindWindow();
    // The screen is laid out again for the new size: its Apply button shows
    // where the description puts it in the smaller window.
    ExpectDrawn("01_game_options_800x600", ScreenControl("Game_Options", "button", 426));

    ClickControl("Game_Options", "button", 652);  // OK
    ASSERT_TRUE(WaitAfter(kGameOptionsLive, "Screen live: options menu; controls")) << Log();
    ClickControl("Options_Menu", "button", 184);  // Back
    ASSERT_TRUE(WaitAfter("Display mode: 800 x 600", kMainMenuLive)) << Log();
    StartASkirmish();
    if (HasFatalFailure())
        return;
    // Turns of 150 ms of game time (index 0) instead of the 110 of the
    // default index 4, at the same real pace.
    EXPECT_NE(Log().find("Game speed 0 at the start: 150 ms of game time a turn"), std::string::npos) << Log();

    // The in-game options panel: the same sizes, and 960 x 720 (the fourth
    // row) applied at once.
    Key("Escape");
    ASSERT_TRUE(WaitLog(kGameMenuLive)) << Log();
    ClickControl("Game_Menu_Panel", "button", 339);  // Options
    ASSERT_TRUE(WaitLog(kPanelLive)) << Log();
    EXPECT_EQ(Count(kAllSizes), 2u) << Log();
    ChooseResolution("Options_Panel", 3, "960 x 720", 1);
    if (HasFatalFailure())
        return;
    for (int tries = 0; tries < 100 && width != 960; ++tries) {
        WindowSize(&width, &height);
        if (width != 960)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 720);
    FindWindow();
    ExpectDrawn("02_options_panel_960x720", ScreenControl("Options_Panel", "button", 426));

    // The game speed a quarter along its slider: from the next game turn the
    // turns are 94 ms of game time (index 6) instead of 150 (index 0).
    const ControlRect speed = ScreenControl("Options_Panel", "statebutton", 200);
    ASSERT_TRUE(speed.found);
    Press(speed.x + speed.w / 4, speed.CentreY());
    ClickControl("Options_Panel", "button", 652);  // OK
    ASSERT_TRUE(WaitCount(kGameMenuLive, 2)) << Log();
    Key("Escape");  // back to the game
    ASSERT_TRUE(WaitLog("from game turn")) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("Game speed 6 from game turn"), std::string::npos) << log;
    EXPECT_NE(log.find(": 94 ms of game time a turn"), std::string::npos) << log;

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
