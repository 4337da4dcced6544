// A combo box (control type 5): the chosen row of a list shown in a box with
// an arrow button; a click opens the embedded list box below (or above) the
// box, and choosing a row closes it and shows that row's text. Screens fill
// it through the content operations and read the choice from the list.
//
// Record after the common control record: a 44-byte block (u32 blend, drop
// up, arrow on left, press offset; u32 text colour, disabled text colour
// (packed ARGB); f32 text size, margin x, margin y, arrow width, arrow
// height), the background, arrow and pressed-arrow UV-animation names, the
// font family name, then the drop-down list's whole list-box record.
#pragma once

#include "gui/Z_ListBox.h"

class Z_ComboBox : public Z_Control
{
public:
    Z_ComboBox();

    int32_t GetType() const override { return ZCT_COMBOBOX; }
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
    void OnBlur() override { m_Open = 0; }
    uint32_t HitTest(float x, float y) const override;
    void OnPress() override;
    void OnRelease() override;
    void ApplyTextTable(const Z_TextTable* table) override;
    int LoadRecord(Z_ScreenReadContext& context) override;

    // --- Content (forwarded to the list, then the shown text follows its selection) ---
    void Clear();
    void AddItem(const Z_String& text, uint32_t value);
    void AddColoredItem(const Z_String& text, const Z_Color& color, uint32_t value);
    uint32_t InsertItem(uint32_t index, const Z_String& text, uint32_t value);
    uint32_t InsertColoredItem(uint32_t index, const Z_String& text, const Z_Color& color, uint32_t value);
    uint32_t RemoveItem(uint32_t index);
    uint32_t SetItem(uint32_t index, const Z_String& text, uint32_t value);
    // Clamped to -1..rows; shows the list's selected text (empty for -1).
    void SetSelection(int32_t index);
    void SelectByText(const Z_String& text);
    int32_t GetChosenIndex() const { return m_Chosen; }
    void SetUseRowColor(uint32_t value, uint32_t alsoList);
    void SetTextColor(const Z_Color& color);
    void SetDisabledTextColor(const Z_Color& color);
    void SetTextSize(float size);
    void SetArrowSize(float width, float height);
    void SetBlend(uint32_t blend);
    void CopyText() const;
    Z_ListBox& GetList() { return m_List; }
    const Z_ListBox& GetList() const { return m_List; }
    const Z_TextElement& GetShownText() const { return m_Text; }
    uint32_t IsOpen() const { return m_Open; }
    const float* GetArrowRect() const { return m_ArrowRect; }

    // --- Input (the screen calls these for a focused combo box) ---------------
    // Whether the press landed on the arrow (only while open).
    uint32_t MouseDown(float x, float y);
    void MouseUp(float x, float y);
    void MouseMove(float x, float y);
    void Wheel(int32_t count);
    void KeyActivate();
    void SelectPrevious();
    void SelectNext();

private:
    void PlaceParts();
    bool OnArrow(float x, float y) const;
    void ColorText(float factor = 1.0f);
    void Open();

    Z_ListBox m_List;
    Z_ImageElement m_Background;
    Z_ImageElement m_Arrow;
    Z_ImageElement m_PressedArrow;
    Z_TextElement m_Text;
    int32_t m_Chosen;
    uint32_t m_DropUp;
    uint32_t m_ArrowOnLeft;
    uint32_t m_Open;
    uint32_t m_ArrowPressed;
    uint32_t m_PressOffset;
    uint32_t m_JustOpened;
    Z_Color m_TextColor;
    Z_Color m_DisabledTextColor;
    Z_FontHandle m_Font;
    float m_TextSize;
    float m_MarginX, m_MarginY;
    float m_ArrowWidth, m_ArrowHeight;
    float m_ArrowRect[4];
    uint32_t m_UseRowColor;
};
