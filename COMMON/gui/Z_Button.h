// A button (control type 1): a label with a pressed image (shown while
// pressed, or while toggled on for a toggle button), a hover image centred
// on it, and a small press offset that moves its images and text by a
// thousandth of the screen while pressed. The screen turns presses and
// releases on it into its button callbacks.
//
// Screen-file record: a whole label record, then a 28-byte block (f32 hover
// width, f32 hover height, u32 has hover image, u32 highlight on hover, u32
// press offset, u32 pressed, u32 toggle), the pressed image's UV-animation
// name and the hover image's (always relative to the screen's folder).
#pragma once

#include "gui/Z_Label.h"

class Z_Button : public Z_Label
{
public:
    static constexpr float PRESS_OFFSET = 0.001f;

    Z_Button();

    int32_t GetType() const override { return ZCT_BUTTON; }
    void UpdateLayout() override;
    void Reset(uint32_t timeMs) override;
    void Update(uint32_t timeMs) override;
    void SetPosition(float x, float y) override;
    void SetSize(float width, float height) override;
    void SetDepth(float z) override;
    void SetColor(const Z_Color& color) override;
    void SetDisabledColor(const Z_Color& color) override;
    void SetHighlightColor(const Z_Color& color) override;
    void Disable() override;
    void Enable() override;
    void SetAlpha(float factor) override;
    void DrawHighlight() override;
    uint32_t HighlightsOnHover() const override;
    uint32_t IsToggle() const override { return m_Toggle; }
    void Toggle() override { m_Toggled = !m_Toggled; }
    void OnPress() override;
    void OnRelease() override;
    uint32_t IsPressed() const override { return m_Pressed; }
    uint32_t IsInteractive() const override { return 1; }
    int LoadRecord(Z_ScreenReadContext& context) override;

    void SetPressedImage(UVAnimationCache* cache, void* animation);
    void SetHoverImage(UVAnimationCache* cache, void* animation);
    void SetHoverImageSize(float width, float height);
    void SetBlend(uint32_t blend);
    void SetToggle(uint32_t toggle) { m_Toggle = toggle; }
    uint32_t IsToggled() const { return m_Toggled; }
    // 1 while the pressed image is the one shown.
    uint32_t ShowsPressed() const { return m_Toggle ? m_Toggled : m_Pressed; }
    Z_ImageElement& GetPressedImage() { return m_PressedImage; }
    Z_ImageElement& GetHoverImage() { return m_HoverImage; }

private:
    void PlaceImages();

    Z_ImageElement m_PressedImage;
    Z_ImageElement m_HoverImage;
    float m_HoverWidth, m_HoverHeight;
    uint32_t m_HasHoverImage;
    uint32_t m_HighlightOnHover;
    uint32_t m_PressOffset;
    uint32_t m_Pressed;
    uint32_t m_Toggle;
    uint32_t m_Toggled;
};
