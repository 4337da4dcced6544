// The credits screen: the lines of its own text table scroll upwards,
// centred, fading in at the bottom and out at the top; it returns to the
// main menu when the last line has left the top or on Escape.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/Z_Screen.h"
#include "z_standard/Z_String.h"

// The scrolling lines and where each is drawn.
class CreditsScroller
{
public:
    struct Line
    {
        Z_String text;
        float size;  // height as a fraction of the screen
    };
    struct Placement
    {
        uint32_t line;
        float x, y, alpha;
    };

    // No lines; band (0, 0, 1, 1), centred, gap 0.02, speed 0.00008 screen
    // heights per ms, scroll position at the band's bottom, no step yet.
    void Reset();
    void AddLine(const Z_String& text, float size);
    // The lines of text-table entries: "^" starts a heading (larger, with a
    // small gap after it; a bare "^" is a blank line).
    void AddEntries(const std::vector<Z_String>& entries);
    // Places the lines of this frame, then scrolls by the time since the last
    // step (none on the first). 0 once every line has left the band's top.
    int32_t Step(uint32_t now);

    const std::vector<Line>& GetLines() const { return m_Lines; }
    const std::vector<Placement>& GetPlacements() const { return m_Placements; }
    float GetScroll() const { return m_Scroll; }

private:
    std::vector<Line> m_Lines;
    std::vector<Placement> m_Placements;
    float m_Top = 0.0f, m_Left = 0.0f, m_Width = 1.0f, m_Height = 1.0f;
    uint32_t m_Align = 1;
    float m_Gap = 0.02f;
    float m_Speed = 0.00008f;
    float m_Scroll = 1.0f;
    uint32_t m_Previous = 0;
    bool m_Stepped = false;
};

class CreditsScreen
{
public:
    static CreditsScroller& GetScroller();
    // Pushes the screen on the menu stack.
    static void Open();
    static Z_ScreenHandle GetHandle();
};

// Loads screen 51 and installs its handlers; 1 when it was loaded.
int32_t CreateCreditsScreen();
