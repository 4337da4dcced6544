// The windowed end-to-end tests that find the controls where the screens'
// descriptions place them (support/ScreenLayout.h), as a player finds them
// on the screen, and click them as a player does.
#pragma once

#include <cstdlib>

#include "support/GameProcessTest.h"
#include "support/ScreenLayout.h"

class LayoutProcessTest : public GameProcessTest
{
protected:
    explicit LayoutProcessTest(const char* artefacts) : GameProcessTest(artefacts) {}

    // A click as a person makes it: the pointer comes to rest on the point
    // before the button goes down.
    void Press(float fx, float fy, const char* button = "1")
    {
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(m_Window), X(fx), Y(fy)}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_EQ(RunTool({"xdotool", "click", button}), 0);
    }

    // A click on a control of a screen, on its text.
    void ClickControl(const std::string& screen, const std::string& kind, int id)
    {
        const ControlRect r = ScreenControl(screen, kind, id);
        ASSERT_TRUE(r.found) << screen << " " << id;
        Press(r.TextX(), r.CentreY());
    }

    // A click on a row of a list of a screen.
    void ClickRow(const std::string& screen, int id, int row)
    {
        const ControlRect r = ScreenControl(screen, "listbox", id);
        ASSERT_TRUE(r.found && r.rowHeight > 0) << screen << " " << id;
        Press(r.x + r.w / 4, r.y + (static_cast<float>(row) + 0.5f) * r.rowHeight);
    }

    // How often a text is in the log.
    using GameProcessTest::Count;
    size_t Count(const std::string& text) const { return Count(Log(), text); }

    // Waits until the text is in the log the count of times.
    bool WaitCount(const std::string& text, size_t count, double seconds = kPatience)
    {
        return WaitUntil([&](const std::string&) { return Count(text) >= count; }, seconds);
    }

    // Pixels of a kept picture inside a rectangle (fractions) near a colour.
    size_t NearColour(const std::string& name, const ControlRect& r, int red, int green, int blue) const
    {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        if (!ReadShot(name, &width, &height, &rgb))
            return 0;
        size_t count = 0;
        for (int y = static_cast<int>(r.y * height); y < static_cast<int>((r.y + r.h) * height); ++y)
            for (int x = static_cast<int>(r.x * width); x < static_cast<int>((r.x + r.w) * width); ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                if (std::abs(p[0] - red) < 40 && std::abs(p[1] - green) < 40 && std::abs(p[2] - blue) < 40)
                    ++count;
            }
        return count;
    }

    // From the main menu through New Game and Skirmish into a game on the
    // set-up's first map.
    void StartASkirmish(size_t games = 1)
    {
        ClickControl("Main_Menu", "button", 363);  // New Game
        ASSERT_TRUE(WaitCount("Screen live: single-player menu; controls", games)) << Log();
        ClickControl("Single_Player_Menu", "button", 439);  // Skirmish
        ASSERT_TRUE(WaitCount("Screen live: skirmish set-up; controls", games)) << Log();
        ClickRow("Main_Menu2_Skirmish_Demo", 461, 0);  // the first map
        ClickControl("Main_Menu2_Skirmish_Demo", "button", 520);  // Start
        ASSERT_TRUE(WaitCount("First game turn drawn", games)) << Log();
    }

    // The game window's size now.
    void WindowSize(int* width, int* height)
    {
        std::string out;
        ASSERT_EQ(RunTool({"xdotool", "getwindowgeometry", "--shell", std::to_string(m_Window)}, &out), 0);
        std::sscanf(out.c_str() + out.find("WIDTH="), "WIDTH=%d", width);
        std::sscanf(out.c_str() + out.find("HEIGHT="), "HEIGHT=%d", height);
    }
};
