// A model button (control type 14): a model view that can be pressed. It is
// tinted with the highlight colour while hovered, slides by a press offset
// over a second while pressed (a press during a slide reverses it from where
// it is), and can toggle, in which case the toggle slides it instead.
//
// Record: a model view's whole record, then 24 bytes: u32 press animation,
// f32 press offset x, y, z, u32 hover highlight, u32 toggle.
#pragma once

#include "gui/Z_ModelView.h"

class Z_ModelButton : public Z_ModelView
{
public:
    static constexpr uint32_t SLIDE_MS = 1000;

    Z_ModelButton();

    int32_t GetType() const override { return ZCT_MODELBUTTON; }
    void Update(uint32_t timeMs) override;
    uint32_t HighlightsOnHover() const override { return m_HighlightWhenFocused ? m_HoverHighlight : 0u; }
    uint32_t IsToggle() const override { return m_Toggle; }
    void Toggle() override { SetToggleState(m_ToggleState ? 0u : 1u); }
    void OnPress() override;
    void OnRelease() override;
    uint32_t IsPressed() const override { return m_Pressed; }
    uint32_t IsInteractive() const override { return 1; }
    int LoadRecord(Z_ScreenReadContext& context) override;

    void SetToggleState(uint32_t state);
    uint32_t GetToggleState() const { return m_ToggleState; }
    void SetPressOffset(const Z_Vector& offset) { m_PressOffset = offset; }
    void SetPressAnimation(uint32_t on) { m_PressAnimation = on; }
    void SetToggleMode(uint32_t on) { m_Toggle = on; }
    uint32_t IsSliding() const { return m_Animating; }

private:
    void StartSlide(uint32_t direction);

    uint32_t m_PressAnimation;
    uint32_t m_Pressed;
    Z_Vector m_PressOffset;
    uint32_t m_Animating;
    uint32_t m_Direction;
    uint32_t m_SlideStart;
    uint32_t m_SlideDuration;
    uint32_t m_LastStep;
    uint32_t m_HoverHighlight;
    uint32_t m_Toggle;
    uint32_t m_ToggleState;
};
