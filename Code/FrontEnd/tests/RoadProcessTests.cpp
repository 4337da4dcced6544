// The road into a game, end to end: the real executable run from a private
// copy of the game folder on the display, driven by input injected with
// xdotool (the X test extension, as a player's mouse and keys would arrive).
// Each screen is recognised by the controls the game logs as live, never by
// pixels; a picture of the window is kept at each step in the build folder's
// test-artefacts/front-end-road. Every wait ends as soon as its log line
// comes; the deadlines only stop a game that never gets there.
#include "support/GameProcessTest.h"
#include "support/MeadowLevel.h"

namespace {

// How long the game is played.
constexpr int kPlaySeconds = 60;

// A small meadow where the two armies start a dozen paces apart, so that a
// skirmish on it is decided within a minute. Its name sorts it first in the
// set-up's map list.
const std::string kLastStandLevel = MeadowLevel("A Last Stand", "Two armies meet on a small meadow.", 26, 38);

class RoadProcessTest : public GameProcessTest
{
protected:
    RoadProcessTest() : GameProcessTest("front-end-road") {}

    // Chooses a row of a drop-down list: opens the list and clicks the row
    // until the set-up logs the choice (the list only takes the row once it
    // has opened).
    void Choose(float listX, float listY, float rowX, float rowY, const std::string& logged)
    {
        for (int tries = 0; tries < 20; ++tries) {
            Click(listX, listY);
            Click(rowX, rowY);
            if (WaitLog(logged, 3.0))
                return;
        }
        FAIL() << "never chosen: " << logged << "\n" << Log();
    }

    // A double click of the right button: on the minimap, an attack-move of
    // the selection to that point of the map.
    void RightDoubleClick(float fx, float fy)
    {
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(fx), Y(fy)}), 0);
        ASSERT_EQ(RunTool({"xdotool", "click", "--repeat", "2", "--delay", "80", "3"}), 0);
    }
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
    ASSERT_TRUE(WaitLog("First game turn drawn")) << Log();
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
    // A minute can be enough for one side to fall: the game then ends on
    // its statistics after the victory, never on its own.
    const std::string played = Log();
    const size_t over = played.find("Application state 8");
    if (over != std::string::npos) {
        EXPECT_LT(played.find("Victory of player"), over) << played;
    }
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

TEST_F(RoadProcessTest, FromTheMainMenuToAVictoryAndBackToTheMainMenu)
{
    InstallLevel(m_Game, kLastStandLevel, "A Last Stand (2).kdk");
    if (HasFatalFailure())
        return;
    StartToTheSkirmishSetUp();
    if (HasFatalFailure())
        return;
    // The player's own level: Novice, the easiest (its units take half of
    // every blow). The computer player stays at Normal.
    Choose(0.45f, 0.15f, 0.43f, 0.186f, "Skirmish choice: control 557, Novice");
    if (HasFatalFailure())
        return;
    Click(0.875f, 0.147f);  // the first map of the list
    ASSERT_TRUE(WaitLog("Skirmish map: A Last Stand (2).kdk for 2 players")) << Log();
    Shot("10_victory_set_up");
    Click(0.85f, 0.92f);  // Start
    ASSERT_TRUE(WaitLog("Skirmish start: map A Last Stand (2).kdk, 2 players")) << Log();
    ASSERT_TRUE(WaitLog("First game turn drawn")) << Log();
    Shot("11_victory_game_started");

    // The army stands in the middle of the view: select it and send it to
    // the middle of the map, between the two starts, fighting what it meets
    // on the way (a right double click on the minimap).
    Drag(0.35f, 0.25f, 0.65f, 0.55f);
    Shot("12_victory_army_selected");
    RightDoubleClick(0.885f, 0.872f);
    Shot("13_victory_attack_ordered");

    ASSERT_TRUE(WaitLog("Victory of player 0 (Default)")) << Log();
    Shot("14_victory_announced");
    std::string log = Log();
    EXPECT_NE(log.find("Player 1 defeated"), std::string::npos) << log;
    EXPECT_NE(log.find("the local player won"), std::string::npos) << log;
    EXPECT_EQ(log.find("Player 0 defeated"), std::string::npos) << log;

    // The game ends a few seconds later on the statistics, the player marked
    // as the winner, over the main menu.
    ASSERT_TRUE(WaitLog("Application state 8 (game over with screens)")) << Log();
    ASSERT_TRUE(WaitLog("Statistics counted; winners: Default (player 0)")) << Log();
    Shot("15_victory_statistics");
    Click(0.5f, 0.93f);  // Continue
    ASSERT_TRUE(WaitLog("Statistics left")) << Log();
    Key("Escape");  // the main menu's intro, if it still plays, to its rest pose
    ASSERT_TRUE(WaitAfter("Main menu intro begins", kMainMenuLive)) << Log();
    Shot("16_victory_main_menu_again");

    Click(0.5f, 0.735f);  // Exit
    ASSERT_TRUE(WaitAfter("Statistics left", "Screen live: exit screen; controls 368 427")) << Log();
    Shot("17_victory_exit_screen");
    Click(0.38f, 0.775f);  // Quit
    ASSERT_TRUE(WaitLog("Quit chosen")) << Log();
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
