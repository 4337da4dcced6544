// A state button (control type 8): a notched slider, a knob standing on one
// of N evenly spaced states along a track, horizontal or vertical. A press on
// the knob or anywhere on the control starts a drag; while held the knob
// jumps to the state nearest the pointer.
//
// Record after the common control record: a 28-byte block (u32 blend, u32
// vertical, f32 track fraction, u32 state count, f32 knob width, f32 knob
// height, f32 knob offset), then the track, knob and held-knob UV-animation
// names. A state count of 0 refuses the record.
#pragma once

#include "gui/Z_Control.h"
#include "gui/Z_ImageElement.h"

class Z_StateButton : public Z_Control
{
public:
    Z_StateButton();

    int32_t GetType() const override { return ZCT_STATEBUTTON; }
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
    // The control's rectangle or the knob's.
    uint32_t HitTest(float x, float y) const override;
    int LoadRecord(Z_ScreenReadContext& context) override;

    // Clamped to the last state.
    void SetState(uint32_t state);
    uint32_t GetState() const { return m_State; }
    // 0 becomes 1; a state past the new last one moves to it.
    void SetStateCount(uint32_t count);
    uint32_t GetStateCount() const { return m_StateCount; }
    void SetVertical(uint32_t vertical);
    void SetTrackFraction(float fraction);
    void SetKnob(float width, float height, float offset);
    void SetBlend(uint32_t blend);
    void SetImages(UVAnimationCache* cache, void* track, void* knob, void* held);
    void MouseDown(float x, float y);
    void MouseUp() { m_Dragging = 0; }
    void Drag(float x, float y);
    uint32_t IsDragging() const { return m_Dragging; }
    const float* GetKnobRect() const { return m_Knob; }

private:
    void PlaceKnob();

    Z_ImageElement m_Track;
    Z_ImageElement m_KnobImage;
    Z_ImageElement m_KnobHeld;
    uint32_t m_Vertical;
    float m_TrackFraction;
    uint32_t m_State;
    uint32_t m_StateCount;
    float m_KnobW, m_KnobH;
    float m_KnobOffset;
    uint32_t m_Dragging;
    float m_Knob[4];
};
