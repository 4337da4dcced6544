// The options menu and the credits of the real executable, end to end: the
// menu's buttons do not overlap, and the credits reached from it show their
// lines scrolling up over the dark backdrop. The button is found from the
// menu's layout file; the pictures are kept in the build folder's
// test-artefacts/credits.
#include "support/GameProcessTest.h"

#include <algorithm>
#include <cstring>

namespace {

struct Box
{
    int id = 0;
    float x = 0, y = 0, w = 0, h = 0;
};

// The buttons of a screen description of the sources.
std::vector<Box> Buttons(const std::string& screen)
{
    std::ifstream in(fs::path(OT_SOURCE_DIR) / "Data" / "screens" / (screen + ".txt"));
    std::vector<Box> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("button ", 0) != 0)
            continue;
        auto value = [&line](const char* name) {
            const size_t at = line.find(std::string(" ") + name + "=");
            return at == std::string::npos ? 0.0f : std::stof(line.substr(at + std::strlen(name) + 2));
        };
        out.push_back(Box{static_cast<int>(value("id")), value("x"), value("y"), value("w"), value("h")});
    }
    return out;
}

class CreditsProcessTest : public GameProcessTest
{
protected:
    CreditsProcessTest() : GameProcessTest("credits") {}

    // Colours (to 5 bits a channel) inside a box of a kept picture.
    size_t Colours(const std::string& name, const Box& b) const
    {
        return BoxColours(name, b.x, b.y, b.w, b.h);
    }

    // Pixels of a kept picture that are bright (every channel above 180).
    size_t BrightPixels(const std::string& name) const
    {
        int w = 0, h = 0;
        std::vector<unsigned char> rgb;
        if (!ReadShot(name, &w, &h, &rgb))
            return 0;
        size_t n = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            n += std::min({rgb[i], rgb[i + 1], rgb[i + 2]}) > 180 ? 1 : 0;
        return n;
    }
};

TEST_F(CreditsProcessTest, TheOptionsMenuButtonsStandApartAndTheCreditsShowTheirLines)
{
    const std::vector<Box> buttons = Buttons("Options_Menu");
    ASSERT_GE(buttons.size(), 5u);
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            const Box& a = buttons[i];
            const Box& b = buttons[j];
            const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << "buttons " << a.id << " and " << b.id << " overlap";
        }
    const auto credits = std::find_if(buttons.begin(), buttons.end(), [](const Box& b) { return b.id == 186; });
    ASSERT_NE(credits, buttons.end());

    StartToTheMainMenu();
    if (HasFatalFailure())
        return;
    Click(0.5f, 0.555f);  // Options
    ASSERT_TRUE(WaitLog("Screen live: options menu; controls")) << Log();
    // The menu's buttons are drawn a while after its inputs come alive:
    // pictures are taken until the Credits button shows, as a player waits.
    bool shown = false;
    for (int tries = 0; tries < 120 && !shown; ++tries) {
        Shot("options_menu");
        shown = Colours("options_menu", Box{0, credits->x, credits->y, 0.06f, credits->h}) >= 3;
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(shown) << Log();
    // The menu fits each button to its text from the left edge: the word's
    // start is on the button whatever its length.
    Click(credits->x + 0.03f, credits->y + credits->h / 2);
    ASSERT_TRUE(WaitLog("Screen live: credits; lines")) << Log();
    // The lines rise from the bottom at 0.08 screen heights a second.
    EXPECT_TRUE(ShotUntil("credits", [&] { return BrightPixels("credits") > 300u; }))
        << "the credits screen shows no text";

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
