// The game speed, end to end: a skirmish started at the middle speed plays
// its game clock at some 110 ms of game time a turn; the speed slider of the
// in-game options pushed to its right end (the fastest) makes every turn
// carry 150 ms at the same real pace, so the game clock runs faster per real
// second. The verdict compares the two rates (game time over real time, each
// from the game's own log lines), never an absolute time.
#include "support/LayoutProcessTest.h"

#include <cstdio>

namespace {

constexpr const char* kSpeedGameMenuLive = "Screen live: game menu; controls";
constexpr const char* kSpeedPanelLive = "Screen live: options panel; controls";
constexpr const char* kSpeedTurnLine = "Game turn ";

class GameSpeedProcessTest : public LayoutProcessTest
{
protected:
    GameSpeedProcessTest() : LayoutProcessTest("game-speed") {}

    struct Mark
    {
        unsigned turn = 0, game = 0, real = 0;
    };

    // The game's "Game turn" lines after the last line holding the anchor.
    std::vector<Mark> MarksAfter(const std::string& anchor) const
    {
        const std::string log = Log();
        size_t at = log.rfind(anchor);
        std::vector<Mark> marks;
        while (at != std::string::npos && (at = log.find(kSpeedTurnLine, at)) != std::string::npos) {
            Mark m;
            if (std::sscanf(log.c_str() + at, "Game turn %u: %u ms of game time at %u ms of real time", &m.turn, &m.game,
                            &m.real) == 3)
                marks.push_back(m);
            at += 1;
        }
        return marks;
    }

    // Waits for three marks after the anchor and gives the game time per
    // real millisecond between the first and the last (100 turns); 0 when
    // they never came.
    double RateAfter(const std::string& anchor)
    {
        std::vector<Mark> marks;
        WaitUntil(
            [&](const std::string&) {
                marks = MarksAfter(anchor);
                return marks.size() >= 3;
            },
            kPatience);
        if (marks.size() < 3 || marks[2].real <= marks[0].real)
            return 0.0;
        return static_cast<double>(marks[2].game - marks[0].game) / static_cast<double>(marks[2].real - marks[0].real);
    }
};

TEST_F(GameSpeedProcessTest, TheFastestSpeedFromTheOptionsPlaysMoreGameEachRealSecond)
{
    StartToTheMainMenu();
    if (HasFatalFailure())
        return;
    StartASkirmish();
    if (HasFatalFailure())
        return;
    ASSERT_NE(Log().find("Game speed 4 at the start: 110 ms of game time a turn"), std::string::npos) << Log();
    const double middle = RateAfter("First game turn drawn");
    ASSERT_GT(middle, 0.0) << Log();

    // The in-game options: the speed slider's right end, then OK and back to
    // the game.
    Key("Escape");
    ASSERT_TRUE(WaitLog(kSpeedGameMenuLive)) << Log();
    ClickControl("Game_Menu_Panel", "button", 339);  // Options
    ASSERT_TRUE(WaitLog(kSpeedPanelLive)) << Log();
    const ControlRect speed = ScreenControl("Options_Panel", "statebutton", 200);
    ASSERT_TRUE(speed.found);
    Press(speed.x + speed.w - 0.005f, speed.CentreY());
    ClickControl("Options_Panel", "button", 652);  // OK
    ASSERT_TRUE(WaitCount(kSpeedGameMenuLive, 2)) << Log();
    Key("Escape");
    ASSERT_TRUE(WaitLog("Game speed 0 from game turn")) << Log();
    EXPECT_NE(Log().find(": 150 ms of game time a turn"), std::string::npos) << Log();
    const double fastest = RateAfter("Game speed 0 from game turn");
    ASSERT_GT(fastest, 0.0) << Log();

    // 150 against 110 ms a turn at one real pace is 1.36 times the game each
    // real second; a margin for a machine whose pace wavers.
    RecordProperty("middle", std::to_string(middle));
    RecordProperty("fastest", std::to_string(fastest));
    EXPECT_GT(fastest, 1.15 * middle) << "middle " << middle << ", fastest " << fastest << "\n" << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
