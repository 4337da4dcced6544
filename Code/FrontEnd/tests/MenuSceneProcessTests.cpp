// The main menu's scene, end to end: its intro and every change between the
// menus show the menu's models and effects, never an empty screen; the
// menus' labels and buttons draw over the scene; the sub-menus' translucent
// backdrops let it show through. Pictures are kept in the build folder's
// test-artefacts/menu-scene.
#include <algorithm>
#include <map>
#include <set>

#include "support/LayoutProcessTest.h"

namespace {

// Bright pixels (a channel above 110: the night backdrop, the band and a
// translucent backdrop over the scene stay below it) in a box of a picture
// (fractions of its size).
size_t BrightPixels(const std::vector<unsigned char>& rgb, int w, int h, float bx, float by, float bw, float bh)
{
    size_t count = 0;
    for (int y = static_cast<int>(by * h); y < static_cast<int>((by + bh) * h) && y < h; ++y)
        for (int x = static_cast<int>(bx * w); x < static_cast<int>((bx + bw) * w) && x < w; ++x) {
            const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            if (p[0] > 110 || p[1] > 110 || p[2] > 110)
                ++count;
        }
    return count;
}

class MenuSceneProcessTest : public LayoutProcessTest
{
protected:
    MenuSceneProcessTest() : LayoutProcessTest("menu-scene") {}

    // The picture shows the scene in a box: several colours and some bright
    // pixels, where an empty menu has one colour and none.
    ::testing::AssertionResult ShowsTheScene(const std::string& shot, float bx, float by, float bw, float bh) const
    {
        int w = 0, h = 0;
        std::vector<unsigned char> rgb;
        if (!ReadShot(shot, &w, &h, &rgb))
            return ::testing::AssertionFailure() << shot << ": no picture";
        const size_t colours = BoxColours(shot, bx, by, bw, bh);
        const size_t bright = BrightPixels(rgb, w, h, bx, by, bw, bh);
        const size_t area =
            static_cast<size_t>(bw * static_cast<float>(w)) * static_cast<size_t>(bh * static_cast<float>(h));
        if (colours >= 6 && bright * 500 >= area)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << shot << ": " << colours << " colours, " << bright << " bright of "
                                             << area << " pixels";
    }

    // Nine pixels in ten of the picture are black: the window as it is
    // before the game's first frame.
    bool Black(const std::string& shot) const
    {
        int w = 0, h = 0;
        std::vector<unsigned char> rgb;
        if (!ReadShot(shot, &w, &h, &rgb))
            return true;
        size_t black = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            if (rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0)
                ++black;
        return black * 10 >= rgb.size() / 3 * 9;
    }

    // Pixels of a control's text colour on a control of a screen: its label
    // or caption is drawn.
    size_t TextPixels(const std::string& shot, const std::string& screen, const std::string& kind, int id, int red,
                      int green, int blue) const
    {
        const ControlRect r = ScreenControl(screen, kind, id);
        EXPECT_TRUE(r.found) << screen << " " << id;
        return r.found ? NearColour(shot, r, red, green, blue) : 0;
    }

    // Pictures every 100 ms from a click that changes the menu until the
    // next menu is live and its title drawn: none is an empty screen, and
    // left of the menus (where no control lies) each shows the scene or a
    // menu's translucent backdrop over it.
    void WatchChange(const std::string& name, const std::string& live, size_t opened, const std::string& screen,
                     int titleId)
    {
        bool titled = false;
        int shots = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
        while (!titled && std::chrono::steady_clock::now() < end) {
            const std::string shot = name + "_" + std::to_string(shots++);
            Shot(shot);
            EXPECT_GE(ShotColours(shot, 1.0f), 20u) << shot << " is an empty screen";
            EXPECT_GE(BoxColours(shot, 0.0f, 0.3f, 0.04f, 0.7f, 8), 3u) << shot << ": nothing under the menus";
            titled = Count(live) > opened && TextPixels(shot, screen, "label", titleId, 0xF0, 0xE0, 0xC0) > 40;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // How many pictures fall inside the change depends on the machine's
        // speed (a loaded one may picture only the finished change): each
        // taken is checked, their number is not.
        EXPECT_TRUE(titled) << screen << "'s title never showed";
    }

    // The main menu at rest with its labels and buttons drawn over the
    // scene: the title's and New Game's texts in their colours.
    bool MainMenuReadable(const std::string& shot) const
    {
        return TextPixels(shot, "Main_Menu", "label", 97, 0xE8, 0xC8, 0x78) > 40 &&
               TextPixels(shot, "Main_Menu", "button", 363, 0xF0, 0xE0, 0xC0) > 40;
    }
};

TEST_F(MenuSceneProcessTest, TheIntroAndAChangeOfMenuShowTheSceneAndTheLabelsDrawOverIt)
{
    Start();
    ASSERT_TRUE(WaitLog("Main menu intro begins")) << Log();
    FindWindow();
    // Pictures through the intro (some 4 s): each one taken before the menu
    // came to rest shows the intro's models and effects.
    int during = 0;
    for (int i = 0; i < 200 && Log().find(kMainMenuLive) == std::string::npos; ++i) {
        const std::string shot = "intro_" + std::to_string(i);
        Shot(shot);
        if (Log().find(kMainMenuLive) != std::string::npos)
            break;  // the picture may show the rest pose
        // From the first picture past the window's first clear (black, for
        // as long as the game takes to draw its first frame): the whole
        // picture below the title.
        if (during > 0 || !Black(shot)) {
            EXPECT_TRUE(ShowsTheScene(shot, 0.0f, 0.27f, 1.0f, 0.73f));
            ++during;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
    ASSERT_GT(during, 0) << "no picture was taken during the intro";
    // Every model and effect of the scene loaded.
    EXPECT_NE(Log().find("Main menu scene: 11 models, 27 effects"), std::string::npos) << Log();
    // At rest the labels fade in over the scene and stay readable on it.
    ASSERT_TRUE(ShotUntil("rest", [&] { return MainMenuReadable("rest"); })) << "the main menu's labels never showed";
    EXPECT_TRUE(ShowsTheScene("rest", 0.0f, 0.27f, 0.3f, 0.73f));

    // Options: pictures every 100 ms from the click until the options
    // menu's title has faded in; none is an empty screen, each shows the
    // scene or the menu over it.
    ClickControl("Main_Menu", "button", 364);
    WatchChange("to_options", "Screen live: options menu; controls", 0, "Options_Menu", 190);
    // Back: the main menu's labels show again over the scene.
    ClickControl("Options_Menu", "button", 184);
    ASSERT_TRUE(WaitCount(kMainMenuLive, 2)) << Log();
    EXPECT_TRUE(ShotUntil("back", [&] { return MainMenuReadable("back"); })) << "the labels did not come back";

    // From one sub-menu to another: the options menu closes and the game
    // options open over the scene.
    ClickControl("Main_Menu", "button", 364);
    ASSERT_TRUE(WaitCount("Screen live: options menu; controls", 2)) << Log();
    ClickControl("Options_Menu", "button", 187);
    WatchChange("to_game_options", "Screen live: game options; controls", 0, "Game_Options", 1);

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

// The options, load-game and multiplayer menus lay a translucent backdrop
// (alpha E0) over the main menu's scene: the scene shows through it dimly.
// A backdrop drawn opaque would leave its one colour (16, 24, 32) over the
// whole left side of the picture, where these menus have no controls.
TEST_F(MenuSceneProcessTest, TheSubMenusTranslucentBackdropLetsTheSceneShowThrough)
{
    StartToTheMainMenu();
    ASSERT_TRUE(ShotUntil("under", [&] { return MainMenuReadable("under"); })) << "the main menu never came to rest";
    ASSERT_TRUE(ShowsTheScene("under", 0.0f, 0.27f, 0.3f, 0.73f));
    const struct
    {
        int item;
        const char* screen;
        const char* live;
        int backId;
    } menus[] = {{364, "Options_Menu", "Screen live: options menu; controls", 184},
                 {359, "Load_Game", "Screen live: load game; controls", 368},
                 {362, "Multiplayer_Menu", "Screen live: multiplayer menu; controls", 368}};
    size_t rests = 1;
    for (const auto& m : menus) {
        SCOPED_TRACE(m.screen);
        const size_t opened = Count(m.live);
        ClickControl("Main_Menu", "button", m.item);
        ASSERT_TRUE(WaitCount(m.live, opened + 1)) << Log();
        // The screen is live when its fade-in has ended; the next picture
        // with its Back button drawn shows it whole.
        const std::string shot = std::string("backdrop_") + m.screen;
        ASSERT_TRUE(ShotUntil(
            shot, [&] { return TextPixels(shot, m.screen, "button", m.backId, 0xF0, 0xE0, 0xC0) > 20; }))
            << "the menu never showed";
        int w = 0, h = 0;
        std::vector<unsigned char> rgb;
        ASSERT_TRUE(ReadShot(shot, &w, &h, &rgb));
        // Left of the menus' controls, above the load-game screen's buttons:
        // an opaque backdrop leaves one colour there, the scene through it
        // (its sky's shades, its stars and items) several.
        std::map<uint32_t, size_t> colours;
        size_t pixels = 0;
        for (int y = static_cast<int>(0.3f * h); y < static_cast<int>(0.8f * h); ++y)
            for (int x = 0; x < static_cast<int>(0.3f * w); ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                ++colours[static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]];
                ++pixels;
            }
        size_t most = 0;
        for (const auto& [colour, count] : colours)
            most = std::max(most, count);
        EXPECT_LT(most * 10, pixels * 9) << "one colour covers " << most << " of " << pixels << " pixels ("
                                          << colours.size() << " colours)";
        EXPECT_EQ(BrightPixels(rgb, w, h, 0.0f, 0.3f, 0.3f, 0.5f), 0u) << "the backdrop dims the scene";
        ClickControl(m.screen, "button", m.backId);
        ASSERT_TRUE(WaitCount(kMainMenuLive, ++rests)) << Log();
    }
    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
