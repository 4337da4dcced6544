// The view of the real executable moved as a new player moves it, end to
// end: the third drill opens its goals panel, the player reads it and closes
// it, then scrolls with the arrow keys, with the mouse at the screen's edge
// and with a click on the minimap. Points are taken from the screens' own
// layout files (the goals panel's Back button, the console's minimap); the
// game's log says where each move took the view, and the pictures before and
// after each move must differ. The pictures are kept in the build folder's
// test-artefacts/view.
#include "support/GameProcessTest.h"

#include <algorithm>
#include <cstring>
#include <regex>

namespace {

struct Rect
{
    float x = 0, y = 0, w = 0, h = 0;
};

// The rectangle of control `id` in a screen description of the sources.
Rect ControlRect(const std::string& screen, int id)
{
    std::ifstream in(fs::path(OT_SOURCE_DIR) / "Data" / "screens" / (screen + ".txt"));
    const std::string key = " id=" + std::to_string(id) + " ";
    std::string line;
    Rect r;
    while (std::getline(in, line)) {
        if (line.find(key) == std::string::npos)
            continue;
        auto value = [&line](const char* name) {
            const size_t at = line.find(std::string(" ") + name + "=");
            return at == std::string::npos ? -1.0f : std::stof(line.substr(at + std::strlen(name) + 2));
        };
        r = Rect{value("x"), value("y"), value("w"), value("h")};
        break;
    }
    return r;
}

// The look-at of the last "View moved by the player (how) to x y" line.
bool LastMove(const std::string& log, const std::string& how, float* x, float* y)
{
    const std::regex line("View moved by the player \\(" + how + "\\) to ([-0-9.]+) ([-0-9.]+)");
    bool found = false;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
        *x = std::stof((*it)[1]);
        *y = std::stof((*it)[2]);
        found = true;
    }
    return found;
}

class ViewProcessTest : public GameProcessTest
{
protected:
    ViewProcessTest() : GameProcessTest("view") {}

    // Share of the pixels of the view (above the console) that differ between
    // two kept pictures.
    double ViewDifference(const std::string& a, const std::string& b) const
    {
        int wa = 0, ha = 0, wb = 0, hb = 0;
        std::vector<unsigned char> pa, pb;
        if (!ReadShot(a, &wa, &ha, &pa) || !ReadShot(b, &wb, &hb, &pb) || wa != wb || ha != hb)
            return 0.0;
        size_t differ = 0, total = 0;
        for (int y = 0; y < ha * 7 / 10; y += 2)
            for (int x = 0; x < wa; x += 2) {
                const size_t i = (static_cast<size_t>(y) * wa + x) * 3;
                ++total;
                if (std::abs(pa[i] - pb[i]) + std::abs(pa[i + 1] - pb[i + 1]) + std::abs(pa[i + 2] - pb[i + 2]) > 24)
                    ++differ;
            }
        return total == 0 ? 0.0 : static_cast<double>(differ) / static_cast<double>(total);
    }

    // Colours (to 5 bits a channel) inside a rectangle of a kept picture.
    size_t RectColours(const std::string& name, const Rect& r) const
    {
        return BoxColours(name, r.x, r.y, r.w, r.h);
    }

    // Shares of the pixels inside a rectangle of a kept picture that are
    // plainly lit (some channel above 40) and that are white (all above 220).
    void RectShares(const std::string& name, const Rect& r, double* lit, double* white) const
    {
        *lit = *white = 0.0;
        int w = 0, h = 0;
        std::vector<unsigned char> rgb;
        if (!ReadShot(name, &w, &h, &rgb))
            return;
        size_t total = 0, litCount = 0, whiteCount = 0;
        for (int y = static_cast<int>(r.y * h); y < static_cast<int>((r.y + r.h) * h) && y < h; ++y)
            for (int x = static_cast<int>(r.x * w); x < static_cast<int>((r.x + r.w) * w) && x < w; ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                ++total;
                litCount += std::max({p[0], p[1], p[2]}) > 40 ? 1 : 0;
                whiteCount += std::min({p[0], p[1], p[2]}) > 220 ? 1 : 0;
            }
        if (total > 0) {
            *lit = static_cast<double>(litCount) / static_cast<double>(total);
            *white = static_cast<double>(whiteCount) / static_cast<double>(total);
        }
    }

    void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

TEST_F(ViewProcessTest, TheThirdDrillListsItsGoalsAndTheViewMovesByKeysEdgeAndMinimap)
{
    StartToTheTutorialMenu();
    if (HasFatalFailure())
        return;
    Click(0.5f, 0.545f);  // the third drill
    ASSERT_TRUE(WaitLog("Application state 1 (in game)")) << Log();

    // The narrator's subtitle lies above the console bar: text where the
    // view ends, the middle of the bar (empty with nothing selected) flat.
    ASSERT_TRUE(WaitLog("Script line: actor 10 line 1340")) << Log();
    Pause(1000);
    Shot("00_subtitle");
    const Rect bar = ControlRect("Console_Dragon", 697);
    ASSERT_GT(bar.w, 0.0f);
    const Rect underBar{bar.x + 0.02f, bar.y + bar.h * 0.45f, bar.w - 0.04f, bar.h * 0.5f};
    const Rect aboveBar{0.1f, ControlRect("Console_Dragon", 696).y - 0.1f, 0.8f, 0.09f};
    double lit = 0, white = 0;
    RectShares("00_subtitle", aboveBar, &lit, &white);
    EXPECT_GT(white, 0.002) << "no subtitle above the console";
    EXPECT_LT(RectColours("00_subtitle", underBar), 4u) << "the subtitle is drawn over the console";

    // After the narrator's orders the goals panel opens and lists them.
    ASSERT_TRUE(WaitLog("Screen live: goals; controls")) << Log();
    const std::string log = Log();
    const size_t listed = log.find("Goals panel lists: ");
    ASSERT_NE(listed, std::string::npos) << log;
    const std::string goals = log.substr(listed, log.find('\n', listed) - listed);
    EXPECT_NE(goals.find("Move the view south"), std::string::npos) << goals;
    EXPECT_NE(goals.find("raiders"), std::string::npos) << goals;
    Pause(500);
    Shot("01_goals");
    // The list's text is drawn: many colours where the panel's list lies.
    const Rect list = ControlRect("Goals_Panel", 347);
    ASSERT_GT(list.w, 0.0f);
    EXPECT_GT(RectColours("01_goals", list), 8u) << "the goals list shows no text";
    const Rect back = ControlRect("Goals_Panel", 334);
    ASSERT_GT(back.w, 0.0f);
    Click(back.x + back.w / 2, back.y + back.h / 2);
    ASSERT_TRUE(WaitLog("Panel closed: goals")) << Log();
    Pause(500);
    Shot("02_start");

    // The minimap: the ground where the player has no sight is a grey
    // picture, not black; the view's white frame lies on it; under the modal
    // goals panel it was not drawn at all (the console's flat colour there).
    const Rect map = ControlRect("Console_Dragon", 161);
    ASSERT_GT(map.w, 0.0f);
    EXPECT_EQ(map.w, ControlRect("Console_Wolf", 161).w);
    const Rect inside{map.x + map.w * 0.1f, map.y + map.h * 0.1f, map.w * 0.8f, map.h * 0.8f};
    RectShares("02_start", inside, &lit, &white);
    EXPECT_GT(lit, 0.8) << "the minimap is black where the player does not see";
    EXPECT_GT(white, 0.003) << "the minimap shows no view frame";
    EXPECT_GT(RectColours("02_start", inside), 12u);
    EXPECT_LT(RectColours("01_goals", inside), 6u) << "the minimap is drawn under the goals panel";
    // The resource counters carry their pictures: no flat square beside a
    // number.
    for (int icon : {1890, 1891, 1892}) {
        const Rect r = ControlRect("Console_Dragon", icon);
        ASSERT_GT(r.w, 0.0f) << icon;
        EXPECT_GE(RectColours("02_start", r), 3u) << "resource icon " << icon << " shows no picture";
    }

    // The arrow key towards the top of the screen, held for a while.
    const std::string w = std::to_string(m_Window);
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", w, X(0.5f), Y(0.4f), "keydown", "Up"}), 0);
    Pause(600);
    ASSERT_EQ(RunTool({"xdotool", "keyup", "Up"}), 0);
    ASSERT_TRUE(WaitLog("View moved by the player (keys) to")) << Log();
    float kx = 0, ky = 0;
    ASSERT_TRUE(LastMove(Log(), "keys", &kx, &ky));
    // The drill starts the view at (24.3, 95.5): up the screen is up the map.
    EXPECT_NEAR(kx, 24.3f, 0.5f);
    EXPECT_GT(ky, 96.5f);
    Pause(300);
    Shot("03_after_keys");
    EXPECT_GT(ViewDifference("02_start", "03_after_keys"), 0.05) << "the view looks the same after the keys";

    // The mouse at the left edge of the screen, then back in the middle.
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", w, "0", Y(0.4f)}), 0);
    Pause(600);
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", w, X(0.5f), Y(0.4f)}), 0);
    ASSERT_TRUE(WaitLog("View moved by the player (screen edge) to")) << Log();
    float ex = 0, ey = 0;
    ASSERT_TRUE(LastMove(Log(), "screen edge", &ex, &ey));
    EXPECT_LT(ex, kx - 1.0f);
    EXPECT_NEAR(ey, ky, 0.5f);
    Pause(300);
    Shot("04_after_edge");
    EXPECT_GT(ViewDifference("03_after_keys", "04_after_edge"), 0.05) << "the view looks the same after the edge";

    // A click on the minimap where the raiders stand: the map is 128 units
    // square, north up, filling the minimap control.
    Click(map.x + map.w * (23.6f / 128.0f), map.y + map.h * (1.0f - 42.0f / 128.0f));
    ASSERT_TRUE(WaitLog("View moved by the player (minimap) to", 30)) << Log();
    float mx = 0, my = 0;
    ASSERT_TRUE(LastMove(Log(), "minimap", &mx, &my));
    EXPECT_NEAR(mx, 23.6f, 6.0f);
    EXPECT_NEAR(my, 42.0f, 6.0f);
    // The raiders are in sight: the drill goes on.
    ASSERT_TRUE(WaitLog("Script line: actor 10 line 1380")) << Log();
    Shot("05_after_minimap");
    EXPECT_GT(ViewDifference("04_after_edge", "05_after_minimap"), 0.05) << "the view looks the same after the minimap";
    EXPECT_EQ(Count(Log(), "Application state 8"), 0u) << Log();

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
