// A check box (control type 7): a box image, a check mark drawn over it
// while the value is set, and a label beside the box. A press on the box or
// on the label's text, a double click (which toggles twice) or Enter
// toggles the value; screens read and write it directly.
//
// Record after the common control record: a 44-byte block (u32 blend, u32 box
// on left, u32 label text id, u32 text colour, u32 disabled text colour, f32
// text size, f32 gap, f32 box width, box height, f32 check width, check
// height), then the box and check UV-animation names and the font family.
#pragma once

#include "gui/Z_Control.h"
#include "gui/Z_ImageElement.h"
#include "gui/Z_TextElement.h"

class Z_CheckBox : public Z_Control
{
public:
    Z_CheckBox();

    int32_t GetType() const override { return ZCT_CHECKBOX; }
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
    void ApplyTextTable(const Z_TextTable* table) override;
    int LoadRecord(Z_ScreenReadContext& context) override;

    // Toggles when the point is in the box (edges included) or on the label's text.
    void Click(float x, float y);
    void SetLabel(const Z_String& text) { m_Label.SetText(text); }
    const Z_TextElement& GetLabel() const { return m_Label; }
    uint32_t GetLabelTextId() const { return m_LabelTextId; }
    void SetTextColor(const Z_Color& color);
    void SetDisabledTextColor(const Z_Color& color);
    void SetTextSize(float size);
    void SetBoxSize(float width, float height);
    void SetCheckSize(float width, float height);
    void SetBoxOnLeft(uint32_t on);
    void SetGap(float gap);
    void SetFont(Z_FontHandle family);
    void SetBlend(uint32_t blend);
    void SetImages(UVAnimationCache* cache, void* box, void* check);
    const float* GetBoxRect() const { return m_Box; }
    const Z_ImageElement& GetCheckImage() const { return m_Check; }

    uint32_t m_Checked;

private:
    void PlaceParts();

    Z_ImageElement m_BoxImage;
    Z_ImageElement m_Check;
    uint32_t m_BoxOnLeft;
    Z_TextElement m_Label;
    uint32_t m_LabelTextId;
    Z_FontHandle m_Font;
    Z_Color m_TextColor;
    Z_Color m_DisabledTextColor;
    float m_TextSize;
    float m_Gap;
    float m_BoxW, m_BoxH;
    float m_CheckW, m_CheckH;
    float m_Box[4];
};
