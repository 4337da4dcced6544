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

constexpr unsigned kMatchCombo = 448;
constexpr int kTownStartRow = 1;  // Field army, Town start, ...

class NoticeProcessTest : public GameProcessTest
{
protected:
    NoticeProcessTest() : GameProcessTest("notices") {}

    // A click at a place the game logged ("0.310 0.762").
    void ClickAt(const std::string& place, const char* button = "1")
    {
        float x = 0, y = 0;
        ASSERT_EQ(std::sscanf(place.c_str(), "%f %f", &x, &y), 2) << place;
        Click(x, y, button);
    }

    // The first capture of the pattern in the log after the anchor's last
    // line; empty while there is none.
    std::string Find(const std::string& anchor, const std::string& pattern)
    {
        const std::string log = Log();
        const size_t from = anchor.empty() ? 0 : log.rfind(anchor);
        if (from == std::string::npos)
            return {};
        std::smatch m;
        const std::string rest = log.substr(from);
        return std::regex_search(rest, m, std::regex(pattern)) ? m[1].str() : std::string();
    }

    bool WaitFind(const std::string& anchor, const std::string& pattern, std::string* out, double seconds = kPatience)
    {
        return WaitUntil(
            [&](const std::string&) {
                *out = Find(anchor, pattern);
                return !out->empty();
            },
            seconds);
    }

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

    // A town start on the first map, to its first drawn turn.
    void StartATownStart()
    {
        StartToTheSkirmishSetUp();
        if (HasFatalFailure())
            return;
        LayoutBox match;
        ASSERT_TRUE(ReadLayoutBox("Main_Menu2_Skirmish_Demo", kMatchCombo, &match));
        ASSERT_GT(match.row, 0.0f);
        for (int tries = 0; tries < 20 && !WaitLog("Skirmish choice: control 448, Town start", 3.0); ++tries) {
            Click(match.MidX(), match.MidY());
            Click(match.MidX(), match.RowY(kTownStartRow));
        }
        ASSERT_TRUE(WaitLog("Skirmish choice: control 448, Town start", 1.0)) << Log();
        Click(0.875f, 0.147f);  // the first map of the list
        ASSERT_TRUE(WaitLog("Skirmish map: ")) << Log();
        Click(0.85f, 0.92f);  // Start
        ASSERT_TRUE(WaitLog("First game turn drawn")) << Log();
    }
};

TEST_F(NoticeProcessTest, TheSiteAPeasantIsSentToBlinksAndTheFinishedHutIsAnnounced)
{
    StartATownStart();
    if (HasFatalFailure())
        return;
    // The first peasant out of the hut, selected with the console's button,
    // and its build menu's hut.
    std::string idle, hut;
    const char* const kHutButton = "Console build menu:[^\\n]* kind 6 at ([0-9.]+ [0-9.]+);";
    for (int tries = 0; tries < 10 && hut.empty(); ++tries) {
        ASSERT_TRUE(
            WaitFind("First game turn drawn", "Console button live: idle peasant \\(48\\) at ([0-9. ]+)", &idle))
            << Log();
        ClickAt(idle);
        if (HasFatalFailure())
            return;
        WaitFind("First game turn drawn", kHutButton, &hut, 3.0);
    }
    ASSERT_FALSE(hut.empty()) << Log();
    ClickAt(hut);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(0.45f), Y(0.2f)}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(0.5f), Y(0.2f)}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Click(0.5f, 0.2f, "3");
    ASSERT_TRUE(WaitLog("Building site laid out: kind 6 for player 0")) << Log();
    Shot("01_site");
    EXPECT_EQ(Find("Building site laid out: kind 6", "(Building blinks: kind 6 of player 0)"), "")
        << "nothing sent the peasant to the site yet";

    // The peasant, still selected, is sent to the site with a right click on
    // it: the site blinks where it stands.
    Click(0.5f, 0.2f, "3");
    std::string blink;
    ASSERT_TRUE(WaitFind("Building site laid out: kind 6", "(Building blinks: kind 6 of player 0)", &blink, 30.0))
        << Log();
    Shot("02_site_blinks");

    // The hut is finished and the game says so on the screen.
    ASSERT_TRUE(WaitAfter("Building site laid out: kind 6 for player 0", "Building complete: kind 6 of player 0"))
        << Log();
    std::string shown;
    EXPECT_TRUE(WaitFind("Building site laid out: kind 6 for player 0", "(Message drawn: Construction complete\\.)",
                         &shown, 30.0))
        << Log();
    // Past the line's fade-in, its white text stands at the top of the view,
    // where the picture before it showed none.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Shot("03_hut_announced");
    EXPECT_EQ(WhitePixels("01_site", 0.3f, 0.0f, 0.4f, 0.04f), 0u);
    EXPECT_GT(WhitePixels("03_hut_announced", 0.3f, 0.0f, 0.4f, 0.04f), 50u);

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace notice_process
