// The game options screen, end to end: opened from the main menu's Options,
// its game speed and volume sliders are drawn as a track with a knob on it,
// not as plain bars. Its picture is kept in the build folder's
// test-artefacts/options.
#include "support/GameProcessTest.h"

#include <set>

namespace {

class OptionsProcessTest : public GameProcessTest
{
protected:
    OptionsProcessTest() : GameProcessTest("options") {}

    // The colours (to 5 bits a channel) inside a rectangle of a kept picture
    // (fractions of its size).
    size_t RectColours(const std::string& name, float x0, float y0, float x1, float y1) const
    {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        if (!ReadShot(name, &width, &height, &rgb))
            return 0;
        std::set<unsigned> seen;
        for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
            for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                seen.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
            }
        return seen.size();
    }
};

TEST_F(OptionsProcessTest, TheSpeedAndVolumeSlidersShowAKnobOnATrack)
{
    Start();
    ASSERT_TRUE(WaitLog("Main menu intro begins")) << Log();
    FindWindow();
    Key("Escape");  // the intro to its rest pose
    ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
    Click(0.5f, 0.555f);  // Options
    ASSERT_TRUE(WaitLog("Screen live: options menu; controls")) << Log();
    Click(0.5f, 0.385f);  // Game options
    ASSERT_TRUE(WaitLog("Screen live: game options; controls")) << Log();
    // Pictures are taken until the screen shows (the menu before it may still
    // be on the display): its Apply button, where the options menu has none.
    bool shown = false;
    for (int tries = 0; tries < 120 && !shown; ++tries) {
        Shot("game_options");
        shown = RectColours("game_options", 0.21f, 0.89f, 0.37f, 0.93f) >= 2;
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(shown) << Log();
    // A plain bar is one colour; a knob on a groove shows the backdrop, the
    // groove's edges and middle, and the knob's rim, face and ridge.
    const struct
    {
        const char* slider;
        float y;
    } sliders[] = {{"speed", 0.155f}, {"master volume", 0.405f}, {"music volume", 0.525f}};
    for (const auto& s : sliders)
        EXPECT_GE(RectColours("game_options", 0.32f, s.y, 0.62f, s.y + 0.03f), 5u) << s.slider;

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
