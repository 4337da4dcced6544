// Building in a town start, end to end: the real executable run from a
// private copy of the game folder on the display and driven by injected
// mouse input only. The set-up's match list is opened where the skirmish
// screen's description puts it; in the game, the console's buttons are
// found where the console says they are (its log lines give each button's
// place on the screen, as the player sees it). What the game did is read
// from its log: the peasant lays out the site and pays for it, then raises
// the building to the end. Pictures of the steps are kept in the build
// folder's test-artefacts/placement.
#include <cmath>
#include <regex>

#include "support/GameProcessTest.h"

namespace {

class PlacementProcessTest : public GameProcessTest
{
protected:
    PlacementProcessTest() : GameProcessTest("placement") {}
};

TEST_F(PlacementProcessTest, APeasantPlacesAHutWithARightClickPaysForItAndBuildsIt)
{
    StartATownStart();
    if (HasFatalFailure())
        return;
    Shot("01_town_start");

    // The hut's first peasant comes out: the console's idle-peasant button
    // comes alive; it selects the peasant and brings it into view.
    // Its build menu has the button of the hut (kind 6, the player's clan 0)
    // there and usable.
    const std::string hut = SelectIdlePeasantForBuildButton(6);
    ASSERT_FALSE(hut.empty()) << Log();
    EXPECT_EQ(FindAfter("First game turn drawn", "Console build menu:[^\\n]* kind 6 at [0-9.]+ [0-9.]+( \\(not now\\));"),
              "")
        << Log();
    Shot("02_peasant_selected");
    ClickAt(hut);
    if (HasFatalFailure())
        return;
    // The ghost follows the pointer; a right click a little above the
    // peasant, in the middle of the view, places it (or a little further on,
    // where the view shows the first hut there).
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(0.5f), Y(0.2f)}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("03_ghost");
    ASSERT_GE(PlaceWhereItFits(6).first, 0.0f) << Log();

    // The peasant walks there, lays out the site and pays its price.
    std::string paid;
    ASSERT_TRUE(WaitFindAfter("First game turn drawn",
                         "Building site laid out: kind 6 for player 0 at [0-9.]+ [0-9.]+; paid ([0-9]+) rice", &paid))
        << Log();
    EXPECT_GT(std::stoi(paid), 0) << "the site cost nothing";
    EXPECT_EQ(Log().find("Placement of building kind 6 for player 0 refused"), std::string::npos) << Log();
    Shot("04_site");
    // And raises the hut to the end.
    ASSERT_TRUE(WaitAfter("Building site laid out: kind 6 for player 0", "Building complete: kind 6 of player 0"))
        << Log();
    Shot("05_hut_built");

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

// A large building is placed with its model's footprint: the hall (5.2 x 4
// units, where a fixed 3 x 3 box would let it reach across its neighbours)
// released over a hut's site just laid out is refused or put down clear of
// it, never across it; released on open ground it is sent with its true
// size, laid out there and clear of the hut.
TEST_F(PlacementProcessTest, AHallOverlappingAHutIsRefusedAndOnOpenGroundLaidOutClearOfIt)
{
    StartATownStart();
    if (HasFatalFailure())
        return;

    std::string hall;
    const char* const kHallButton = "Console build menu:[^\n]* kind 2 at ([0-9.]+ [0-9.]+[^;]*);";
    const std::string hut = SelectIdlePeasantForBuildButton(6);
    ASSERT_FALSE(hut.empty()) << Log();
    ASSERT_TRUE(WaitFindAfter("First game turn drawn", kHallButton, &hall, 3.0)) << Log();
    ASSERT_EQ(hall.find("not now"), std::string::npos) << "the hall cannot be built now: " << Log();
    ClickAt(hut);
    if (HasFatalFailure())
        return;
    auto pointTo = [&](float x, float y) {
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(x - 0.05f), Y(y)}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(x), Y(y)}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    const auto [siteX, siteY] = PlaceWhereItFits(6);
    ASSERT_GE(siteX, 0.0f) << Log();
    std::string hutAt;
    ASSERT_TRUE(
        WaitFindAfter("First game turn drawn", "Building site laid out: kind 6 for player 0 at ([0-9.]+ [0-9.]+);", &hutAt))
        << Log();
    float hx = 0, hy = 0;
    ASSERT_EQ(std::sscanf(hutAt.c_str(), "%f %f", &hx, &hy), 2);
    Shot("11_hut_site");

    // The peasant is still selected: the hall over the hut's site.
    ClickAt(hall.substr(0, hall.find(' ', hall.find(' ') + 1)));
    if (HasFatalFailure())
        return;
    pointTo(siteX, siteY);
    Shot("12_hall_over_the_hut");
    Click(siteX, siteY, "3");
    std::string over;
    ASSERT_TRUE(WaitFindAfter("Building site laid out: kind 6",
                         "(Placement refused here: kind 2 |Placement sent: kind 2 at [0-9.]+ [0-9.]+)", &over))
        << Log();
    // A hall sent from there stands clear of the hut (footprints 5.2 x 4
    // and 3.6 x 3.6, turned by nothing).
    auto clearOfHut = [&](float x, float y) {
        return std::fabs(x - hx) >= (5.2f + 3.6f) / 2.0f - 0.05f || std::fabs(y - hy) >= (4.0f + 3.6f) / 2.0f - 0.05f;
    };
    if (over.rfind("Placement sent", 0) == 0) {
        float x = 0, y = 0;
        ASSERT_EQ(std::sscanf(over.c_str(), "Placement sent: kind 2 at %f %f", &x, &y), 2);
        EXPECT_TRUE(clearOfHut(x, y)) << "a hall sent across the hut at " << x << " " << y << "\n" << Log();
    } else {
        // Refused: the placement goes on; open ground to the side takes it.
        std::string sent;
        for (float x : {0.2f, 0.8f, 0.35f, 0.65f}) {
            pointTo(x, 0.25f);
            Click(x, 0.25f, "3");
            if (WaitFindAfter("Placement refused here: kind 2 ", "(Placement sent: kind 2 at [^\n]*)", &sent, 3.0))
                break;
        }
        ASSERT_FALSE(sent.empty()) << Log();
    }
    std::string footprint;
    ASSERT_TRUE(WaitFindAfter("Building site laid out: kind 6",
                         "Placement sent: kind 2 at [0-9.]+ [0-9.]+, footprint ([0-9.]+ x [0-9.]+)", &footprint))
        << Log();
    EXPECT_EQ(footprint, "5.2 x 4.0") << "the hall was not sent with its model's footprint";
    // The peasant walks there and lays the site out (the game would say
    // here why it refused).
    std::string hallAt;
    ASSERT_TRUE(WaitFindAfter("Building site laid out: kind 6",
                         "((Building site laid out:|Placement of building) kind 2 for player 0[^\n]*)", &hallAt))
        << Log();
    ASSERT_EQ(hallAt.rfind("Building site laid out", 0), 0u) << hallAt;
    hallAt = FindAfter("Building site laid out: kind 6", "Building site laid out: kind 2 for player 0 at ([0-9.]+ [0-9.]+);");
    float x = 0, y = 0;
    ASSERT_EQ(std::sscanf(hallAt.c_str(), "%f %f", &x, &y), 2);
    EXPECT_TRUE(clearOfHut(x, y)) << "the hall was laid out across the hut at " << x << " " << y;
    Shot("13_hall_site");

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
