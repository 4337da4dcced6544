// The in-game menu, end to end: a skirmish is started from the main menu,
// Escape brings the game menu over the game, the options panel opens from it
// and Escape takes it back, Quit leaves the game through the statistics to
// the main menu, and a second skirmish starts in the same process. Pictures
// of each panel are kept in the build folder's test-artefacts/panels.
#include "support/GameProcessTest.h"

namespace {

constexpr const char* kGameMenuLive = "Screen live: game menu; controls";

class PanelsProcessTest : public GameProcessTest
{
protected:
    PanelsProcessTest() : GameProcessTest("panels") {}

    // Waits until the text is in the log the count of times.
    bool WaitCount(const std::string& text, size_t count, double seconds = kPatience)
    {
        return WaitUntil(
            [&](const std::string& log) {
                size_t n = 0;
                for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
                    ++n;
                return n >= count;
            },
            seconds);
    }

    // Escape until the game menu is live (the menu waits for the game's
    // first turn); count: the live lines seen so far plus one.
    void OpenGameMenu(size_t count)
    {
        for (int tries = 0; tries < 40; ++tries) {
            Key("Escape");
            if (WaitCount(kGameMenuLive, count, 3.0))
                return;
        }
        FAIL() << "the game menu never came: " << Log();
    }

    // From the main menu into a skirmish on the first two-player map.
    void StartSkirmish(size_t games)
    {
        Click(0.5f, 0.375f);  // New Game
        ASSERT_TRUE(WaitCount("Screen live: single-player menu", games)) << Log();
        Click(0.5f, 0.375f);  // Skirmish
        ASSERT_TRUE(WaitCount("Screen live: skirmish set-up", games)) << Log();
        Click(0.875f, 0.147f);
        ASSERT_TRUE(WaitCount("Skirmish map: ", games)) << Log();
        Click(0.85f, 0.92f);  // Start
        ASSERT_TRUE(WaitCount("Application state 1 (in game)", games)) << Log();
    }
};

TEST_F(PanelsProcessTest, EscapeOpensTheGameMenuAndQuitLeadsBackToTheMainMenuForAnotherGame)
{
    StartToTheMainMenu();
    if (HasFatalFailure())
        return;
    StartSkirmish(1);
    Shot("01_in_game");

    OpenGameMenu(1);
    if (HasFatalFailure())
        return;
    Shot("02_game_menu");
    Click(0.5f, 0.485f);  // Options
    ASSERT_TRUE(WaitCount("Screen live: options panel; controls", 1)) << Log();
    Shot("03_options_panel");
    Key("Escape");  // reverts and goes back to the menu
    ASSERT_TRUE(WaitCount(kGameMenuLive, 2)) << Log();
    Click(0.5f, 0.725f);  // Quit
    ASSERT_TRUE(WaitCount("Screen live: quit game; controls", 1)) << Log();
    Shot("04_quit_game");
    Click(0.5f, 0.475f);  // Quit, confirmed
    ASSERT_TRUE(WaitLog("Application state 7")) << Log();
    ASSERT_TRUE(WaitCount("Application state 0 (front end)", 2)) << Log();
    Shot("05_after_the_game");

    // The statistics of the skirmish are over the main menu (its intro plays
    // under them); Continue takes them away.
    ASSERT_TRUE(WaitCount("Main menu intro begins", 2)) << Log();
    Click(0.5f, 0.93f);  // Continue
    Key("Escape");       // the intro to its rest pose
    ASSERT_TRUE(WaitAfter("Main menu intro begins", kMainMenuLive)) << Log();
    Shot("06_main_menu_again");

    StartSkirmish(2);
    Shot("07_second_game");
    OpenGameMenu(3);
    if (HasFatalFailure())
        return;
    Key("Escape");  // back to the game
    ASSERT_TRUE(WaitCount("Application state 1 (in game)", 2)) << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

TEST_F(PanelsProcessTest, RestartingTheMissionDrawsTheGroundAgain)
{
    StartToTheMainMenu();
    if (HasFatalFailure())
        return;
    StartSkirmish(1);
    // The ground shows many colours once drawn; an undrawn world is black.
    // Pictures are taken until it shows (the first frames may still fade).
    const auto groundShows = [this](const char* name) {
        for (int tries = 0; tries < 120; ++tries) {
            Shot(name);
            if (ShotColours(name, 0.7f) >= 80)
                return true;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return false;
    };
    ASSERT_TRUE(groundShows("08_before_restart")) << Log();

    OpenGameMenu(1);
    if (HasFatalFailure())
        return;
    Click(0.5f, 0.665f);  // Restart
    ASSERT_TRUE(WaitCount("Screen live: restart mission; controls", 1)) << Log();
    Click(0.5f, 0.475f);  // Restart, confirmed
    ASSERT_TRUE(WaitCount("Application state 1 (in game)", 2)) << Log();
    EXPECT_TRUE(groundShows("09_after_restart")) << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
