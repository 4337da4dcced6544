// The first drill started from the tutorial menu of the real executable, end
// to end: the program run from a private copy of the game folder on the
// display and driven by injected clicks, as in the front-end road test. The
// drill's script speaks its first line once the level is in play; pictures
// of the tutorial menu and of that first line are kept in the build folder's
// test-artefacts/tutorial.
#include "support/GameProcessTest.h"

namespace {

class TutorialProcessTest : public GameProcessTest
{
protected:
    TutorialProcessTest() : GameProcessTest("tutorial") {}
};

TEST_F(TutorialProcessTest, TheFirstDrillStartsFromTheTutorialMenuAndSpeaksItsFirstLine)
{
    Start();
    ASSERT_TRUE(WaitLog("Main menu intro begins")) << Log();
    FindWindow();
    Key("Escape");
    ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
    Click(0.5f, 0.375f);  // New Game
    ASSERT_TRUE(WaitLog("Screen live: single-player menu; controls")) << Log();
    Click(0.5f, 0.475f);  // Tutorials
    ASSERT_TRUE(WaitLog("Screen live: tutorial menu; controls")) << Log();
    Shot("01_tutorial_menu");
    Click(0.5f, 0.365f);  // the first drill
    ASSERT_TRUE(WaitLog("Application state 1 (in game)")) << Log();
    // The introduction fades the screen in and the narrator speaks.
    ASSERT_TRUE(WaitLog("Script line: actor 10 line 200")) << Log();
    Shot("02_first_line");
    EXPECT_EQ(Log().find("Application state 8"), std::string::npos) << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
