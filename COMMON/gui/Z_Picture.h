// A picture (control type 0): one image covering the control's rectangle,
// usually UV-animated, that takes no input.
//
// Screen-file block after the common record: u32 blend, then the image's
// UV-animation name.
#pragma once

#include "gui/Z_Control.h"
#include "gui/Z_ImageElement.h"

class Z_Picture : public Z_Control
{
public:
    Z_Picture() = default;

    int32_t GetType() const override { return ZCT_PICTURE; }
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
    int LoadRecord(Z_ScreenReadContext& context) override;

    // Binds the image to a UV animation of the cache (null: untextured).
    void SetImage(UVAnimationCache* cache, void* animation);
    // Restarts the image's animation from its first frame.
    void RestartAnimation();
    Z_ImageElement& GetImage() { return m_Image; }

private:
    Z_ImageElement m_Image;
};
