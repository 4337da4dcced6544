// The console over a game, end to end: the pointer resting on the menu
// button and on a peasant's build button shows their tooltips, and a left
// drag over the world draws its selection rectangle. Each is checked on the
// window's pixels against a frame without it; the controls are found where
// the console screen's description places them. Pictures are kept in the
// build folder's test-artefacts/console.
#include "support/LayoutProcessTest.h"

namespace {

// The console skin of clan 0, the default profile's clan.
constexpr const char* kSkin = "Console_Dragon";

class ConsoleProcessTest : public LayoutProcessTest
{
protected:
    ConsoleProcessTest() : LayoutProcessTest("console") {}

    void MoveTo(float fx, float fy)
    {
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(fx), Y(fy)}), 0);
    }

    // Pictures until the count of pixels near a colour inside a rectangle
    // reaches the least; that count.
    size_t ShotUntil(const std::string& name, const ControlRect& r, int red, int green, int blue, size_t least)
    {
        size_t seen = 0;
        for (int tries = 0; tries < 40; ++tries) {
            Shot(name);
            seen = NearColour(name, r, red, green, blue);
            if (seen >= least)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return seen;
    }

    // The tooltip's title box as designed (its text sits in it however many
    // lines it has).
    static ControlRect TooltipArea()
    {
        ControlRect r = ScreenControl(kSkin, "tooltip", 0);
        return r;
    }
};

TEST_F(ConsoleProcessTest, TooltipsShowOverTheConsoleAndADragDrawsItsRectangle)
{
    StartToTheMainMenu();
    if (HasFatalFailure())
        return;
    StartASkirmish();
    if (HasFatalFailure())
        return;

    // --- The selection rectangle --------------------------------------------------------------
    const float x0 = 0.25f, y0 = 0.2f, x1 = 0.6f, y1 = 0.55f;
    MoveTo(0.5f, 0.65f);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("01_before_drag");
    // Its top edge: a band one row above and below the press point.
    ControlRect top;
    top.x = x0 + 0.02f;
    top.w = x1 - x0 - 0.04f;
    top.y = y0 - 2.0f / static_cast<float>(m_Height);
    top.h = 5.0f / static_cast<float>(m_Height);
    // The highlight colour (245, 181, 31) as the display shows it.
    const int red = 250, green = 210, blue = 35;
    const size_t before = NearColour("01_before_drag", top, red, green, blue);
    // The button held while the pointer moves, as a hand drags.
    const std::string w = std::to_string(m_Window);
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", w, X(x0), Y(y0), "mousedown", "1"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    MoveTo((x0 + x1) / 2, (y0 + y1) / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    MoveTo(x1, y1);
    const size_t edge = static_cast<size_t>(top.w * static_cast<float>(m_Width));
    const size_t during = ShotUntil("02_dragging", top, red, green, blue, edge / 2);
    ASSERT_EQ(RunTool({"xdotool", "mouseup", "1"}), 0);
    EXPECT_GE(during, edge / 2) << "no selection rectangle";
    EXPECT_LT(before, edge / 10);

    // --- The menu button's tooltip ------------------------------------------------------------
    const ControlRect area = TooltipArea();
    ASSERT_TRUE(area.found);
    MoveTo(0.5f, 0.65f);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("03_no_tooltip");
    const size_t textBefore = NearColour("03_no_tooltip", area, 0xF0, 0xE0, 0xC0);
    const ControlRect menu = ScreenControl(kSkin, "button", 76);
    ASSERT_TRUE(menu.found);
    MoveTo(menu.CentreX(), menu.CentreY());
    const size_t text = ShotUntil("04_menu_tooltip", area, 0xF0, 0xE0, 0xC0, 40);
    EXPECT_GE(text, 40u) << "no tooltip over the menu button";
    EXPECT_LT(textBefore, 10u);
    EXPECT_GE(NearColour("04_menu_tooltip", area, 0x30, 0x28, 0x20), 400u) << "no tooltip box";

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

// A town start gives the player a peasant hut, whose first peasant comes a
// few seconds into the game; the key of the next idle peasant selects it and
// the console shows the clan's build buttons. The pointer resting on the
// first of them shows the building's tooltip (its name and costs).
TEST_F(ConsoleProcessTest, APeasantsBuildButtonShowsItsTooltip)
{
    StartToTheMainMenu();
    if (HasFatalFailure())
        return;
    ClickControl("Main_Menu", "button", 363);  // New Game
    ASSERT_TRUE(WaitLog("Screen live: single-player menu; controls")) << Log();
    ClickControl("Single_Player_Menu", "button", 439);  // Skirmish
    ASSERT_TRUE(WaitLog("Screen live: skirmish set-up; controls")) << Log();
    ClickRow("Main_Menu2_Skirmish_Demo", 461, 0);  // the first map
    // The match type's second row: a town start.
    const ControlRect match = ScreenControl("Main_Menu2_Skirmish_Demo", "combobox", 448);
    ASSERT_TRUE(match.found);
    for (int tries = 0; tries < 10 && !WaitLog("Skirmish choice: control 448", 0.1); ++tries) {
        Press(match.CentreX(), match.CentreY());
        Press(match.CentreX(), match.y + match.h + 1.5f * 0.032f);
        WaitLog("Skirmish choice: control 448", 3.0);
    }
    ASSERT_TRUE(WaitLog("Skirmish choice: control 448")) << Log();
    ClickControl("Main_Menu2_Skirmish_Demo", "button", 520);  // Start
    ASSERT_TRUE(WaitLog("First game turn drawn")) << Log();

    // The next idle peasant (I) until there is one and the build buttons show.
    const std::string buildMode = "Console information area: mode 1";
    for (int tries = 0; tries < 120 && !WaitLog(buildMode, 0.1); ++tries) {
        Key("i");
        WaitLog(buildMode, 1.0);
    }
    ASSERT_TRUE(WaitLog(buildMode)) << Log();

    const ControlRect area = TooltipArea();
    ASSERT_TRUE(area.found);
    MoveTo(0.5f, 0.65f);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("05_build_menu");
    const size_t before = NearColour("05_build_menu", area, 0xF0, 0xE0, 0xC0);
    const ControlRect build = ScreenControl(kSkin, "button", 762);
    ASSERT_TRUE(build.found);
    MoveTo(build.CentreX(), build.CentreY());
    const size_t text = ShotUntil("06_build_tooltip", area, 0xF0, 0xE0, 0xC0, 40);
    EXPECT_GE(text, 40u) << "no tooltip over the build button";
    EXPECT_LT(before, 10u);
    // Its costs: the rice in green (0.13, 0.89, 0.19) or, short of it, red.
    const size_t green = NearColour("06_build_tooltip", area, 33, 227, 48);
    const size_t red = NearColour("06_build_tooltip", area, 255, 74, 74);
    EXPECT_GE(green + red, 10u) << "no costs in the tooltip";

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
