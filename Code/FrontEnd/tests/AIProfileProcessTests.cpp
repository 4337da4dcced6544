// The computer player's profile, end to end in the real executable: the
// skirmish set-up's player box of slot 1 is opened and a row clicked as a
// player would, the game started, and the level start's log line tells which
// profile the computer player got and its Intelligence. The game folder's
// profile folder holds one file of the test's own, so the rows are known:
// closed, random, the default profile, then the file's profile.
#include "support/GameProcessTest.h"
#include "support/MeadowLevel.h"

namespace {

const std::string kProfileMeadow = MeadowLevel("A Profile Meadow", "Two armies far apart.", 4, 28);

constexpr unsigned kComputerPlayerBox = 550;  // the player box of slot 1

class AIProfileProcessTest : public GameProcessTest
{
protected:
    AIProfileProcessTest() : GameProcessTest("ai-profile") {}

    void WriteProfiles()
    {
        InstallLevel(m_Game, kProfileMeadow, "A Profile Meadow (2).kdk");
        fs::remove_all(m_Game / "AIProfiles");
        fs::create_directories(m_Game / "AIProfiles");
        std::ofstream(m_Game / "AIProfiles" / "Keen_Tester.ini")
            << "[AIPlayerSettings]\nName=Keen Tester\nAggressiveness=90\nIntelligence=77\n";
    }

    // Chooses row `row` of slot 1's player box and starts the game on the
    // meadow; the log line of the computer player's profile is awaited.
    void ChooseAndStart(int row, const std::string& shown, const std::string& expected)
    {
        WriteProfiles();
        if (HasFatalFailure())
            return;
        StartToTheSkirmishSetUp();
        if (HasFatalFailure())
            return;
        LayoutBox box;
        ASSERT_TRUE(ReadLayoutBox("Main_Menu2_Skirmish_Demo", kComputerPlayerBox, &box));
        const std::string chosen = "Skirmish choice: control " + std::to_string(kComputerPlayerBox) + ", ";
        const auto picked = [&](const std::string& log) {
            const size_t at = log.rfind(chosen);
            return at != std::string::npos && log.find(shown, at) < log.find('\n', at);
        };
        for (int tries = 0; tries < 20 && !WaitUntil(picked, 3.0); ++tries) {
            Click(box.MidX(), box.MidY());
            Click(box.MidX(), box.RowY(row));
        }
        ASSERT_TRUE(WaitUntil(picked, 1.0)) << Log();
        Click(0.875f, 0.147f);  // the first map of the list
        ASSERT_TRUE(WaitLog("Skirmish map: A Profile Meadow (2).kdk for 2 players")) << Log();
        Click(0.85f, 0.92f);  // Start
        ASSERT_TRUE(WaitLog(expected)) << Log();
        ASSERT_TRUE(WaitLog("First game turn drawn")) << Log();
    }
};

}  // namespace

TEST_F(AIProfileProcessTest, ANamedProfileChosenInTheSetUpPlaysTheComputerPlayer)
{
    ChooseAndStart(3, "Computer - Keen Tester", "Computer player 1: profile 1 \"Keen Tester\", Intelligence 77");
}

// The default profile plays at the difficulty option (Normal: 30), though the
// set-up screen read the profile folder again as it opened.
TEST_F(AIProfileProcessTest, TheDefaultProfilePlaysAtTheChosenDifficulty)
{
    ChooseAndStart(2, "Computer - Default", "Computer player 1: profile 0 \"Default\", Intelligence 30");
}
