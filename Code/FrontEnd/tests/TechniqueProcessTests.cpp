// Research from the console, end to end: the real executable in a town
// start, driven by injected mouse input only. The player's first peasant
// raises a hall placed from the build menu; the player clicks the hall, buys
// a Yang point with rice at the console's buy button, starts the hall's
// cheapest technique at its button and waits for it to be learned. The
// buttons are found where the console's log lines say they are; what the
// game did is read from its log. Pictures of the steps are kept in the build
// folder's test-artefacts/technique.
#include <regex>

#include "support/GameProcessTest.h"

namespace {

constexpr const char* kButtons = "Console technique buttons of building kind 2:";

class TechniqueProcessTest : public GameProcessTest
{
protected:
    TechniqueProcessTest() : GameProcessTest("technique") {}

    // The capture of the pattern in the log's last line of the hall's
    // technique buttons; empty while there is none.
    std::string FromButtons(const std::string& pattern) const { return FromLastLine(kButtons, pattern); }

    bool WaitButtons(const std::string& pattern, std::string* out, double seconds = kPatience)
    {
        return WaitLastLine(kButtons, pattern, out, seconds);
    }
};

TEST_F(TechniqueProcessTest, AHallBuiltFromTheConsoleResearchesATechniqueWithABoughtPoint)
{
    StartATownStart();
    if (HasFatalFailure())
        return;

    // The first peasant, selected at the idle-peasant button, lays out a
    // hall (kind 2) with a right click above the middle of the view.
    const std::string hall = SelectIdlePeasantForBuildButton(2);
    ASSERT_FALSE(hall.empty()) << Log();
    ClickAt(hall);
    if (HasFatalFailure())
        return;
    // The ghost follows the pointer; a right click lays the hall out where it
    // fits.
    const auto [siteX, siteY] = PlaceWhereItFits(2);
    const float site[2] = {siteX, siteY};
    ASSERT_GE(site[0], 0.0f) << Log();
    ASSERT_TRUE(WaitLog("Building complete: kind 2 of player 0")) << Log();
    Shot("01_hall_built");

    // The player clicks the hall (where it was laid out) until the console
    // shows it.
    const float spots[][2] = {{site[0], site[1] - 0.02f}, {site[0], site[1] - 0.05f}, {site[0], site[1] + 0.01f},
                              {site[0] - 0.03f, site[1] - 0.03f}, {site[0] + 0.03f, site[1] - 0.03f},
                              {site[0], site[1] - 0.08f}, {site[0], site[1] + 0.04f}};
    std::string technique;
    for (const auto& spot : spots) {
        Click(spot[0], spot[1]);
        if (WaitButtons(" technique 4 at ([0-9.]+ [0-9.]+)", &technique, 3.0))
            break;
    }
    ASSERT_FALSE(technique.empty()) << Log();
    Shot("02_hall_selected");
    // Without a Yang point the lesson cannot be started yet.
    EXPECT_NE(FromButtons(" technique 4 at [0-9.]+ [0-9.]+( \\(not now\\));"), "") << Log();

    // A point bought with rice makes it affordable.
    std::string buy;
    ASSERT_TRUE(WaitButtons(" buy point \\(49\\) at ([0-9.]+ [0-9.]+);", &buy, 10.0)) << Log();
    ClickAt(buy);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitButtons(" technique 4 at ([0-9.]+ [0-9.]+);", &technique, 30.0)) << Log();
    Shot("03_point_bought");

    ClickAt(technique);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitLog("Research started: technique 4 at building kind 2 of player 0", 30.0)) << Log();
    Shot("04_researching");
    ASSERT_TRUE(WaitLog("Research done: technique 4 at building kind 2 of player 0")) << Log();
    Shot("05_learned");
    // The point is spent (the other lesson waits for another) and the
    // learned technique's button is gone from the hall's buttons.
    EXPECT_EQ(FromButtons("(technique 4 at)"), "") << Log();
    EXPECT_NE(FromButtons(" technique 5 at [0-9.]+ [0-9.]+( \\(not now\\));"), "") << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
