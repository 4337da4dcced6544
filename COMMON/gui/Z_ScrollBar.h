// A scroll bar (control type 6): a vertical or horizontal bar with an arrow
// button at each end, a track between them and a thumb on the track. Its
// position is a fraction 0..1 of the way along the track. It lives only
// inside a list box, which places it, sets its step, forwards mouse input to
// it and reads its position; screens may also set and read the position of
// a list's vertical bar to keep a scroll position.
//
// Record inside a list-box record: the common control record, then a 16-byte
// block (u32 vertical, u32 snap, f32 arrow length, f32 thumb length) and
// seven UV-animation names: track, arrow 1, arrow 1 pressed, arrow 2, arrow 2
// pressed, thumb, thumb pressed.
#pragma once

#include "gui/Z_Control.h"
#include "gui/Z_ImageElement.h"

class Z_ScrollBar : public Z_Control
{
public:
    Z_ScrollBar();

    int32_t GetType() const override { return ZCT_SCROLLBAR; }
    void UpdateLayout() override;
    void Reset(uint32_t timeMs) override;
    void Update(uint32_t timeMs) override;
    void SetPosition(float x, float y) override;
    void SetSize(float width, float height) override;
    void SetDepth(float z) override;
    void SetColor(const Z_Color& color) override;
    void SetDisabledColor(const Z_Color& color) override;
    void Disable() override;
    void Enable() override;
    void SetAlpha(float factor) override;
    uint32_t IsInteractive() const override { return 0; }
    // The common record, the block and the seven names; then Layout. 0 at a
    // short read or a negative or non-finite length.
    int LoadRecord(Z_ScreenReadContext& context) override;

    void SetVertical();
    void SetHorizontal();
    uint32_t IsVertical() const { return m_Vertical; }
    void SetBlend(uint32_t blend);
    void SetSnap(uint32_t snap) { m_Snap = snap; }
    void SetStep(float step) { m_Step = step; }
    float GetStep() const { return m_Step; }
    void SetLengths(float arrow, float thumb);
    // Clamped to 0..1 (anything not >= 0 is 0); places the thumb.
    void SetPosition(float value);
    // The position; with snap on and a position other than 1, rounded down
    // to a multiple of the step.
    float GetPosition() const;
    uint32_t IsActive() const { return m_Arrow1Held || m_Arrow2Held || m_Dragging; }
    void Release();
    void MouseDown(float x, float y);
    void MouseMove(float x, float y);
    // Once per frame: a held arrow under the pointer steps again after 150
    // ms, then every 50 ms.
    void AutoRepeat();
    const float* GetThumbRect() const { return m_Thumb; }

private:
    void Layout();
    void PlaceThumb();
    bool OnArrow1(float x, float y) const;
    bool OnArrow2(float x, float y) const;
    // The four images that show the normal state.
    void ColorNormalImages(const Z_Color& color);

    enum { TRACK, ARROW1, ARROW2, THUMB, ARROW1_PRESSED, ARROW2_PRESSED, THUMB_PRESSED, IMAGE_COUNT };
    Z_ImageElement m_Images[IMAGE_COUNT];
    float m_MouseX, m_MouseY;
    uint32_t m_Vertical;
    uint32_t m_Snap;
    float m_Step;
    float m_Value;
    float m_ArrowLength;
    float m_ThumbLength;
    uint32_t m_Arrow1Held, m_Arrow2Held, m_Dragging;
    float m_Thumb[4];
    float m_GrabOffset;
    uint32_t m_RepeatTime;
    uint32_t m_RepeatDelay;
};
