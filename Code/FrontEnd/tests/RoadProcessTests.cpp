// The road into a game, end to end: the real executable run from a private
// copy of the game folder on the display, driven by input injected with
// xdotool (the X test extension, as a player's mouse and keys would arrive).
// Each screen is recognised by the controls the game logs as live, never by
// pixels; a picture of the window is kept at each step in the build folder's
// test-artefacts/front-end-road. Every wait ends as soon as its log line
// comes; the deadlines only stop a game that never gets there.
#include "support/GameProcessTest.h"

namespace {

// How long the game is played.
constexpr int kPlaySeconds = 60;

class RoadProcessTest : public GameProcessTest
{
protected:
    RoadProcessTest() : GameProcessTest("front-end-road") {}
};

TEST_F(RoadProcessTest, FromTheMainMenuIntoASkirmishAgainstTheComputer)
{
    Start();
    ASSERT_TRUE(WaitLog("Main menu intro begins")) << Log();
    FindWindow();
    // Escape skips the intro to the rest pose.
    Key("Escape");
    ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
    Shot("01_main_menu");
    const std::string log = Log();
    std::printf(
        "start-up to the main menu: %lld ms (start of start-up to the front end)\n",
        static_cast<long long>(StampOf(log, "Application state 0 (front end)") - StampOf(log, "Start-up begins")));

    Click(0.5f, 0.375f);  // New Game
    ASSERT_TRUE(WaitLog("Screen live: single-player menu; controls 368 438 439 440 441 442")) << Log();
    Shot("02_single_player_menu");
    Click(0.5f, 0.375f);  // Skirmish
    ASSERT_TRUE(WaitLog("Screen live: skirmish set-up; controls 199 445 448")) << Log();
    Shot("03_skirmish_set_up");
    // The first map of the list, a two-player level; slot 1 holds a
    // computer player with a random profile from the start.
    Click(0.875f, 0.147f);
    ASSERT_TRUE(WaitLog("Skirmish map: AI Farms (2).kdk for 2 players")) << Log();
    Shot("04_two_player_map");
    Click(0.85f, 0.92f);  // Start
    ASSERT_TRUE(WaitLog("Skirmish start: map AI Farms (2).kdk, 2 players")) << Log();
    ASSERT_TRUE(WaitLog("Application state 1 (in game)")) << Log();
    Shot("05_game_started");

    // Play: select what stands in the middle of the view, order a move, and
    // keep playing for a minute.
    const auto start = std::chrono::steady_clock::now();
    Drag(0.3f, 0.3f, 0.7f, 0.6f);
    Shot("06_selection");
    Click(0.65f, 0.35f, "3");
    Shot("07_move_ordered");
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(kPlaySeconds)) {
        ASSERT_EQ(WaitExit(1.0), -1) << Log();
    }
    Shot("08_after_a_minute");
    const std::string played = Log();
    EXPECT_EQ(played.find("Application state 8"), std::string::npos) << played;
    EXPECT_EQ(played.find("Application state 10"), std::string::npos) << played;

    // The window's close ends the game and the program.
    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

TEST_F(RoadProcessTest, QuitOnTheExitScreenEndsTheProgramHalfASecondLater)
{
    Start();
    ASSERT_TRUE(WaitLog("Main menu intro begins")) << Log();
    FindWindow();
    Key("Escape");
    ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
    Click(0.5f, 0.735f);  // Exit
    ASSERT_TRUE(WaitLog("Screen live: exit screen; controls 368 427")) << Log();
    Shot("09_exit_screen");
    Click(0.38f, 0.775f);  // Quit
    ASSERT_TRUE(WaitLog("Quit chosen")) << Log();
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
    const std::string log = Log();
    const int64_t quit = StampOf(log, "Quit chosen"), close = StampOf(log, "Close requested");
    ASSERT_GE(quit, 0);
    ASSERT_GE(close, 0);
    EXPECT_GE(close - quit, 500) << log;
}

}  // namespace
