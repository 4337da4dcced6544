// The tooltip element of a screen: a framed, coloured box of word-wrapped
// lines that the screen shows for the control under the pointer. Shown, it
// waits for its delay, fades in, stays, and fades out when the pointer
// leaves. It is not a control: screen files hold a section of them, the
// screen owns them and controls name theirs by id.
//
// An auto-sized tooltip takes the size of its text and places itself next
// to the hovered control; a fixed one keeps its rectangle and lays its text
// inside.
//
// Screen-file record: a 72-byte block (u32 blend, i32 id, u32 background
// colour, u32 frame colour, f32 x, y, width, height, margin x, margin y,
// maximum width, u32 draw frame, u32 fixed size, u32 text colour, f32 text
// size, u32 fade-in, fade-out and delay times in ms), the name, the
// background's UV-animation name and the font family name; from file
// version 2 on, a u32 wrap flag follows.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/Z_Control.h"
#include "gui/Z_ImageElement.h"
#include "gui/Z_TextElement.h"

struct Z_TooltipLine {
    Z_TextElement text;
    uint32_t newLine = 1;  // 1: starts a new line; 0: continues after a space
};

class Z_Tooltip
{
public:
    enum : uint32_t { HIDDEN = 0, WAITING = 1, FADING_IN = 2, FADING_OUT = 3, SHOWN = 4 };
    static constexpr float BACKGROUND_DEPTH = 0.00007f;
    static constexpr float LINE_DEPTH = 0.00006f;
    // Distance between an auto-sized tooltip and its control.
    static constexpr float CONTROL_GAP = 0.025f;

    Z_Tooltip();

    int Load(Z_ScreenReadContext& context);
    void SetPosition(float x, float y);
    void SetSize(float width, float height);
    void SetBackgroundColor(const Z_Color& color);
    void ClearLines();
    // One new-line source line per text, in the tooltip's text style.
    void SetLines(const std::vector<Z_String>& texts);
    void AddLine(const Z_String& text, uint32_t newLine);
    // A copy of the element, with its own style.
    void AddLineElement(const Z_TextElement& element, uint32_t newLine);
    float GetWidestLine() const;
    // Starts the delay.
    void Show();
    // Starts the fade-out: a fade-in reverses from where it is, a shown
    // tooltip fades from the start; one still waiting is hidden at once.
    void Hide();
    uint32_t IsActive() const { return m_State == FADING_IN || m_State == FADING_OUT || m_State == SHOWN; }
    // The state machine; 1 while the tooltip is to be drawn.
    uint32_t Step(uint32_t now);
    void Draw(uint32_t now);
    // Re-applies the geometry in pixels and hides the tooltip at once.
    void UpdateLayout();
    void SetFade(float alpha);
    void LayOutLines();
    void PlaceNearControl();
    void UpdateFrame();

    uint32_t GetState() const { return m_State; }
    int32_t GetId() const { return m_Id; }
    void SetId(int32_t id) { m_Id = id; }
    const Z_String& GetName() const { return m_Name; }
    const std::vector<Z_TextElement>& GetDisplayLines() const { return m_Display; }
    const std::vector<Z_TooltipLine>& GetSourceLines() const { return m_Source; }
    Z_ImageElement& GetBackground() { return m_Background; }
    const float* GetFrameVertex(uint32_t i) const { return m_Frame[i].xyzw; }
    uint32_t GetFrameColor(uint32_t i) const { return m_Frame[i].diffuse; }

    Z_Control* m_Hovered;
    Z_Color m_BackgroundColor;
    Z_Color m_FrameColor;
    float m_X, m_Y, m_Width, m_Height;
    float m_MarginX, m_MarginY;
    float m_MaxWidth;
    uint32_t m_DrawFrame;
    uint32_t m_FixedSize;
    Z_FontHandle m_Family;
    Z_Color m_TextColor;
    float m_TextSize;
    uint32_t m_FadeIn, m_FadeOut, m_Delay;
    uint32_t m_Wrap;

private:
    struct FrameVertex {
        float xyzw[4];
        uint32_t diffuse;
    };
    // Appends a display line of the source style with characters
    // first..last at (x, y); returns its width.
    float Emit(const Z_TextElement& source, int32_t first, int32_t last, float x, float y);

    Z_ImageElement m_Background;
    std::vector<Z_TooltipLine> m_Source;
    std::vector<Z_TextElement> m_Display;
    FrameVertex m_Frame[5];
    Z_String m_Name;
    int32_t m_Id;
    uint32_t m_PhaseStart, m_HoverStart, m_LastTime;
    uint32_t m_State;
};
