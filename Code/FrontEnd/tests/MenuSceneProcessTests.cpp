// The main menu's scene, end to end: its intro and the transition to a
// sub-screen show the menu's models and effects, not an empty background. A
// picture is compared with what a blank one would be: one colour, the labels'
// band over it and no bright pixel outside the labels. Pictures are kept in
// the build folder's test-artefacts/menu-scene.
#include "support/LayoutProcessTest.h"

namespace {

// Bright pixels (a channel above 110: the night backdrop and the band stay
// below it) in a box of a kept picture (fractions of its size).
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
    // pixels where a blank menu has one colour and none.
    ::testing::AssertionResult ShowsTheScene(const std::string& shot, float bx, float by, float bw, float bh) const
    {
        int w = 0, h = 0;
        std::vector<unsigned char> rgb;
        if (!ReadShot(shot, &w, &h, &rgb))
            return ::testing::AssertionFailure() << shot << ": no picture";
        const size_t colours = BoxColours(shot, bx, by, bw, bh);
        const size_t bright = BrightPixels(rgb, w, h, bx, by, bw, bh);
        const size_t area = static_cast<size_t>(bw * static_cast<float>(w)) * static_cast<size_t>(bh * static_cast<float>(h));
        if (colours >= 6 && bright * 500 >= area)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << shot << ": " << colours << " colours, " << bright << " bright of "
                                             << area << " pixels";
    }
};

TEST_F(MenuSceneProcessTest, TheIntroAndATransitionShowTheMenusScene)
{
    Start();
    ASSERT_TRUE(WaitLog("Main menu intro begins")) << Log();
    FindWindow();
    // Pictures through the intro (it lasts some 4 s): those taken before the
    // menu came to rest show the intro's models and effects.
    int during = 0;
    for (int i = 0; i < 40 && Log().find(kMainMenuLive) == std::string::npos; ++i) {
        const std::string shot = "intro_" + std::to_string(i);
        Shot(shot);
        if (Log().find(kMainMenuLive) != std::string::npos)
            break;  // the picture may show the rest pose
        // From the second picture on (the first frames may still be the
        // window's first clear): the whole picture outside the title.
        if (i >= 2 && i % 2 == 0) {
            EXPECT_TRUE(ShowsTheScene(shot, 0.0f, 0.27f, 1.0f, 0.73f));
            ++during;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
    ASSERT_GT(during, 0) << "no picture was taken during the intro";
    Shot("rest");
    EXPECT_TRUE(ShowsTheScene("rest", 0.0f, 0.27f, 0.3f, 0.73f));

    // Options: the items fly aside and the crest backs away for half a
    // second before the options menu opens; a picture of the menu's left
    // side taken then shows them moving.
    bool taken = false;
    for (int tries = 0; tries < 5 && !taken; ++tries) {
        const size_t opened = Count("Screen live: options menu; controls");
        ClickControl("Main_Menu", "button", 364);
        const std::string shot = "leaving_" + std::to_string(tries);
        Shot(shot);
        taken = Count("Screen live: options menu; controls") == opened;
        if (taken) {
            EXPECT_TRUE(ShowsTheScene(shot, 0.0f, 0.3f, 0.3f, 0.7f));
        }
        ASSERT_TRUE(WaitCount("Screen live: options menu; controls", opened + 1)) << Log();
        if (!taken) {
            ClickControl("Options_Menu", "button", 184);  // Back, and again
            ASSERT_TRUE(WaitCount(kMainMenuLive, 2 + tries)) << Log();
        }
    }
    EXPECT_TRUE(taken) << "no picture was taken during the transition";

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
