// What a building tells its player, end to end: the real executable run from
// a private copy of the game folder on the display and driven by injected
// mouse input only. In a town start the first peasant lays out a hut; a
// right click on the site sends the peasant to build it, and the site blinks
// on the ground; when the hut stands, "Construction complete." joins the
// game's messages on the screen. What the game did is read from its log (the
// console's buttons give their places there, the blink and the message
// their lines as they are first drawn); pictures of the steps are kept in
// the build folder's test-artefacts/notices.
#include <regex>

#include "support/GameProcessTest.h"

// Named: the test programs are built as unity sources.
namespace notice_process {

class NoticeProcessTest : public GameProcessTest
{
protected:
    NoticeProcessTest() : GameProcessTest("notices") {}

    // Near-white pixels inside a box of a kept picture (fractions of its
    // size): the game's message lines are white.
    size_t WhitePixels(const std::string& name, float bx, float by, float bw, float bh) const
    {
        int w = 0, h = 0;
        std::vector<unsigned char> rgb;
        if (!ReadShot(name, &w, &h, &rgb))
            return 0;
        size_t n = 0;
        for (int y = static_cast<int>(by * h); y < static_cast<int>((by + bh) * h) && y < h; ++y)
            for (int x = static_cast<int>(bx * w); x < static_cast<int>((bx + bw) * w) && x < w; ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                n += p[0] > 220 && p[1] > 220 && p[2] > 220 ? 1u : 0u;
            }
        return n;
    }

};

TEST_F(NoticeProcessTest, TheSiteAPeasantIsSentToBlinksAndTheFinishedHutIsAnnounced)
{
    StartATownStart();
    if (HasFatalFailure())
        return;
    // The first peasant out of the hut, selected with the console's button,
    // and its build menu's hut.
    const std::string hut = SelectIdlePeasantForBuildButton(6);
    ASSERT_FALSE(hut.empty()) << Log();
    ClickAt(hut);
    if (HasFatalFailure())
        return;
    const auto [siteX, siteY] = PlaceWhereItFits(6);
    ASSERT_GE(siteX, 0.0f) << Log();
    ASSERT_TRUE(WaitLog("Building site laid out: kind 6 for player 0")) << Log();
    Shot("01_site");
    EXPECT_EQ(FindAfter("Building site laid out: kind 6", "(Building blinks: kind 6 of player 0)"), "")
        << "nothing sent the peasant to the site yet";

    // The peasant, still selected, is sent to the site with a right click on
    // it: the site blinks where it stands.
    Click(siteX, siteY, "3");
    std::string blink;
    ASSERT_TRUE(WaitFindAfter("Building site laid out: kind 6", "(Building blinks: kind 6 of player 0)", &blink, 30.0))
        << Log();
    Shot("02_site_blinks");

    // The hut is finished and the game says so on the screen.
    ASSERT_TRUE(WaitAfter("Building site laid out: kind 6 for player 0", "Building complete: kind 6 of player 0"))
        << Log();
    std::string shown;
    EXPECT_TRUE(WaitFindAfter("Building site laid out: kind 6 for player 0", "(Message drawn: Construction complete\\.)",
                         &shown, 30.0))
        << Log();
    // Past the line's fade-in, its white text stands at the top of the view,
    // where the picture before it showed none (pictures a while apart: on a
    // busy machine the fade-in may take longer than a picture's wait).
    size_t white = 0;
    for (int tries = 0; tries < 10 && white <= 50u; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Shot("03_hut_announced");
        white = WhitePixels("03_hut_announced", 0.3f, 0.0f, 0.4f, 0.04f);
    }
    EXPECT_EQ(WhitePixels("01_site", 0.3f, 0.0f, 0.4f, 0.04f), 0u);
    EXPECT_GT(white, 50u);

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace notice_process
