// A text button (control type 13): a clickable line of 3-D text. Hovering
// tints it, pressing (or the keyboard focus) nudges it, and it can follow a
// bone of a model view or model button like the effect view.
//
// Record after the common control record: a 56-byte block (u32 text id, f32
// text height, f32 size fraction, u32 hover colour, u32 fixed box, f32 box
// width, f32 box height, u32 hover highlight, u32 horizontal alignment, u32
// vertical alignment, f32 offset x, y, z, u32 press nudge), then the
// followed control's name, the bone's name and the font family name. Height,
// size fraction and alignments reach the text only when they differ from the
// button's stored copies.
#pragma once

#include "gui/Z_BoneLink.h"
#include "gui/Z_Control.h"
#include "gui/Z_TextElement3D.h"

class Z_TextButton : public Z_Control
{
public:
    Z_TextButton();
    // Everything but the link's control and the pressed state.
    Z_TextButton(const Z_TextButton& other);
    Z_TextButton& operator=(const Z_TextButton& other);

    int32_t GetType() const override { return ZCT_TEXTBUTTON; }
    uint32_t Is3D() const override { return 1; }
    void UpdateLayout() override;
    void Update(uint32_t timeMs) override;
    void SetPosition3D(const Z_Vector& position) override;
    void SetOrientation(const Z_Quaternion& orientation) override;
    void SetColor(const Z_Color& color) override;
    void SetDisabledColor(const Z_Color& color) override;
    void Disable() override;
    void Enable() override;
    void SetAlpha(float factor) override;
    void OnFocus() override { OnPress(); }
    void OnBlur() override { OnRelease(); }
    uint32_t HitTest(float x, float y) const override;
    void DrawHighlight() override;
    void DrawBounds(const Z_Color& color) override { m_Text.DrawBounds(color); }
    uint32_t IsVisible(const void* frustum) const override { return m_Text.IsVisible(frustum); }
    uint32_t IntersectRay(const Z_Vector* ray, Z_Vector* hit) const override;
    uint32_t HighlightsOnHover() const override { return m_HighlightWhenFocused ? m_HoverHighlight : 0u; }
    void OnPress() override;
    void OnRelease() override;
    void OnEnter() override { m_Text.SetColor(m_HoverColor); }
    void OnLeave() override { m_Text.SetColor(m_Color); }
    uint32_t IsPressed() const override { return m_Pressed; }
    void ApplyTextTable(const Z_TextTable* table) override;
    void GetWorldPosition(Z_Vector* out) const override { m_Text.GetWorldPosition(out); }
    int LoadRecord(Z_ScreenReadContext& context) override;

    // Stores and lays out the text when it differs.
    void SetText(const Z_String& text);
    const Z_String& GetText() const { return m_String; }
    uint32_t GetTextId() const { return m_TextId; }
    int Follow(Z_Control* control, const Z_String& bone) { return m_Link.Follow(control, bone); }
    // Also takes the text's current position as the button's own.
    void Unfollow();
    const Z_BoneLink& GetLink() const { return m_Link; }
    const Z_TextElement3D& GetTextElement() const { return m_Text; }
    void SetPressNudge(uint32_t on) { m_PressNudge = on; }
    void SetFixedBox(uint32_t on, float w, float h);

private:
    Z_Vector OwnPosition() const { return Z_Vector(m_X, m_Y, m_Z); }

    Z_TextElement3D m_Text;
    Z_String m_String;
    uint32_t m_TextId;
    Z_FontHandle m_Font;
    float m_TextHeight;
    float m_SizeFraction;
    Z_Color m_HoverColor;
    uint32_t m_FixedBox;
    float m_BoxW, m_BoxH;
    uint32_t m_HoverHighlight;
    uint32_t m_HAlign, m_VAlign;
    Z_BoneLink m_Link;
    uint32_t m_PressNudge;
    uint32_t m_Pressed;
};
