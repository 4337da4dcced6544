// Each drill started from the tutorial menu of the real executable, end to
// end: the program run from a private copy of the game folder on the display
// and driven by injected clicks, as in the front-end road test. The drill's
// script speaks its first line once the level is in play; pictures of the
// tutorial menu and of that first line are kept in the build folder's
// test-artefacts/tutorial.
#include "support/GameProcessTest.h"

namespace {

struct DrillButton
{
    int drill;
    float y;        // the middle of its button on the tutorial menu
    int firstLine;  // the narrator's first line
};

// The test's name shows the drill.
void PrintTo(const DrillButton& d, std::ostream* out)
{
    *out << d.drill;
}

class TutorialProcessTest : public GameProcessTest, public ::testing::WithParamInterface<DrillButton>
{
protected:
    TutorialProcessTest() : GameProcessTest("tutorial") {}

    // The log names a screen or a line before the frames that show it (a
    // screen fades in): the picture, an artefact only and no verdict, is
    // taken a while later.
    void ShotOnceDrawn(const std::string& name, int milliseconds)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        Shot(name);
    }
};

TEST_P(TutorialProcessTest, TheDrillStartsFromTheTutorialMenuAndSpeaksItsFirstLine)
{
    const DrillButton d = GetParam();
    const std::string name = "drill" + std::to_string(d.drill);
    StartToTheTutorialMenu();
    if (HasFatalFailure())
        return;
    ShotOnceDrawn(name + "_01_tutorial_menu", 2000);
    Click(0.5f, d.y);
    ASSERT_TRUE(WaitLog("Application state 1 (in game)")) << Log();
    // The introduction fades the screen in and the narrator speaks.
    ASSERT_TRUE(WaitLog("Script line: actor 10 line " + std::to_string(d.firstLine))) << Log();
    ShotOnceDrawn(name + "_02_first_line", 700);
    EXPECT_EQ(Log().find("Application state 8"), std::string::npos) << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

INSTANTIATE_TEST_SUITE_P(EveryDrill, TutorialProcessTest,
                         ::testing::Values(DrillButton{1, 0.365f, 200}, DrillButton{2, 0.455f, 1030},
                                           DrillButton{3, 0.545f, 1320}, DrillButton{4, 0.635f, 2100}),
                         [](const ::testing::TestParamInfo<DrillButton>& info) {
                             return std::to_string(info.param.drill);
                         });

}  // namespace
