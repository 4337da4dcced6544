// The console's pictures, end to end: the real executable run from a private
// copy of the game folder on the display and driven by injected mouse input
// only. In a town start the idle peasant is selected and his build menu's
// buttons, found where the console's log line says they are, must show
// their buildings' icons, not plain squares; then the peasant hut beside
// him is clicked and the building's own icon must show on the console.
// Pictures of the steps are kept in the build folder's
// test-artefacts/console-icons.
#include <map>
#include <regex>

#include "support/GameProcessTest.h"

namespace {

// Half the size of the box sampled around a button's middle (fractions of
// the screen): inside the button's 0.045 x 0.055, clear of its border.
constexpr float kHalfW = 0.015f, kHalfH = 0.018f;

struct Place
{
    int kind = -1;
    float x = 0, y = 0;
};

class ConsoleIconProcessTest : public GameProcessTest
{
protected:
    ConsoleIconProcessTest() : GameProcessTest("console-icons") {}

    // The pixels of a box of a kept picture (fractions of its size).
    std::vector<unsigned char> BoxPixels(const std::string& shot, float cx, float cy) const
    {
        int w = 0, h = 0;
        std::vector<unsigned char> rgb, out;
        if (!ReadShot(shot, &w, &h, &rgb))
            return out;
        for (int y = static_cast<int>((cy - kHalfH) * h); y < static_cast<int>((cy + kHalfH) * h); ++y)
            for (int x = static_cast<int>((cx - kHalfW) * w); x < static_cast<int>((cx + kHalfW) * w); ++x)
                if (x >= 0 && y >= 0 && x < w && y < h)
                    out.insert(out.end(), &rgb[(static_cast<size_t>(y) * w + x) * 3],
                               &rgb[(static_cast<size_t>(y) * w + x) * 3] + 3);
        return out;
    }

    // The share of a box's near-white pixels (every channel at 230 or more):
    // all of them on a plain white square, some on an icon's light picture.
    static double WhiteShare(const std::vector<unsigned char>& box)
    {
        if (box.empty())
            return 1.0;
        size_t white = 0;
        for (size_t i = 0; i + 2 < box.size(); i += 3)
            white += box[i] >= 230 && box[i + 1] >= 230 && box[i + 2] >= 230;
        return static_cast<double>(white) / static_cast<double>(box.size() / 3);
    }

    // An icon has a ground and a picture on it: the box's pixels fall into
    // at least two clearly different colours, each a tenth of the box.
    static bool HasAPicture(const std::vector<unsigned char>& box)
    {
        std::map<int, size_t> counts;
        for (size_t i = 0; i + 2 < box.size(); i += 3)
            ++counts[(box[i] >> 5) << 6 | (box[i + 1] >> 5) << 3 | (box[i + 2] >> 5)];
        int big = 0;
        for (const auto& [colour, count] : counts)
            big += count * 10 >= box.size() / 3;
        return big >= 2;
    }
};

TEST_F(ConsoleIconProcessTest, BuildButtonsAndTheSelectedBuildingShowTheirIcons)
{
    StartATownStart();
    if (HasFatalFailure())
        return;

    // The idle peasant, selected with the console's button: his build menu.
    const std::string anchor = "First game turn drawn";
    ASSERT_FALSE(SelectIdlePeasantForBuildButton(6).empty()) << Log();
    const std::string menu = FindAfter(anchor, "Console build menu:([^\\n]*kind 6 at [^\\n]*)");
    ASSERT_FALSE(menu.empty()) << Log();
    std::vector<Place> buttons;
    const std::regex entry("kind ([0-9]+) at ([0-9.]+) ([0-9.]+)");
    for (std::sregex_iterator it(menu.begin(), menu.end(), entry), end; it != end; ++it)
        buttons.push_back(Place{std::stoi((*it)[1].str()), std::stof((*it)[2].str()), std::stof((*it)[3].str())});
    ASSERT_GE(buttons.size(), 2u) << menu;
    // A frame or two for the menu to be drawn.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("01_build_menu");

    std::vector<std::vector<unsigned char>> boxes;
    for (const Place& b : buttons) {
        const std::vector<unsigned char> box = BoxPixels("01_build_menu", b.x, b.y);
        ASSERT_FALSE(box.empty()) << "kind " << b.kind;
        EXPECT_LT(WhiteShare(box), 0.8) << "the build button of kind " << b.kind << " at " << b.x << " " << b.y
                                        << " is a white square";
        EXPECT_TRUE(HasAPicture(box)) << "the build button of kind " << b.kind << " shows no picture";
        boxes.push_back(box);
    }
    // Each kind its own picture: no two buttons look the same.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_NE(boxes[i], boxes[j]) << "kinds " << buttons[i].kind << " and " << buttons[j].kind;

    // The peasant hut stands behind the peasant the view was brought to: a
    // click on it selects it, and the console shows the hut's icon.
    std::string place;
    const float tries[][2] = {{0.5f, 0.25f}, {0.5f, 0.22f}, {0.5f, 0.3f}, {0.48f, 0.2f}, {0.52f, 0.28f}};
    for (const auto& at : tries) {
        Click(at[0], at[1]);
        if (WaitUntil(
                [&](const std::string& log) {
                    std::smatch m;
                    const std::string rest = log.substr(log.rfind(anchor));
                    if (!std::regex_search(rest, m, std::regex("Console building icon: kind 6 at ([0-9. ]+)")))
                        return false;
                    place = m[1].str();
                    return true;
                },
                3.0))
            break;
    }
    ASSERT_FALSE(place.empty()) << Log();
    EXPECT_NE(Log().find("Click selection: building of player 0, kind 6"), std::string::npos) << Log();
    float x = 0, y = 0;
    ASSERT_EQ(std::sscanf(place.c_str(), "%f %f", &x, &y), 2) << place;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("02_hut_selected");
    const std::vector<unsigned char> icon = BoxPixels("02_hut_selected", x, y);
    EXPECT_LT(WhiteShare(icon), 0.8) << "the hut's icon is a white square";
    EXPECT_TRUE(HasAPicture(icon)) << "the hut's icon shows no picture";

    kill(m_Pid, SIGTERM);
    EXPECT_EQ(WaitExit(kPatience), 0) << Log() << Errors();
}

}  // namespace
