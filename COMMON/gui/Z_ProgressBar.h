// A progress bar (control type 10): a fraction between 0 and 1 shown as two
// images sharing the control's rectangle, the filled part and the rest, side
// by side or stacked, filling from the left (top) or, reversed, from the
// right (bottom). Each image shows its part of its texture uncropped: the
// texture coordinates are cut to the part, not stretched. It takes no input.
//
// Screen-file block after the common record (16 bytes): u32 blend, u32 rest
// colour (packed ARGB), u32 vertical, u32 reversed; then the fill image's and
// the rest image's UV-animation names.
#pragma once

#include "gui/Z_Control.h"
#include "gui/Z_ImageElement.h"

class Z_ProgressBar : public Z_Control
{
public:
    Z_ProgressBar();

    int32_t GetType() const override { return ZCT_PROGRESSBAR; }
    void UpdateLayout() override { PlaceBars(); }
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
    int LoadRecord(Z_ScreenReadContext& context) override;

    // Clamped to 0..1 (anything not >= 0 is 0); re-places the parts only
    // when the value changes.
    void SetValue(float value);
    float GetValue() const { return m_Value; }
    void SetRestColor(const Z_Color& color);
    void SetBlend(uint32_t blend);
    void SetLayout(uint32_t vertical, uint32_t reversed);
    void SetImages(UVAnimationCache* cache, void* fill, void* rest);
    Z_ImageElement& GetFillImage() { return m_Fill; }
    Z_ImageElement& GetRestImage() { return m_Rest; }

private:
    void PlaceBars();
    void Crop(Z_ImageElement& image, float t);

    Z_ImageElement m_Fill;
    Z_ImageElement m_Rest;
    Z_Color m_RestColor;
    float m_Value;
    uint32_t m_Vertical;
    uint32_t m_Reversed;
};
