// A label (control type 2): a background image and a word-wrapped text with
// its own font family, size, margins, alignments and three text colours
// (normal, disabled, highlighted between OnEnter and OnLeave). It takes no
// input itself; the button is built on it.
//
// Screen-file block after the common record (44 bytes): u32 blend, u32 text
// colour, u32 disabled text colour, u32 highlight text colour (packed ARGB),
// u32 text id, u32 horizontal alignment, u32 vertical alignment, f32 text
// size, f32 margin x, f32 margin y, u32 draw outline; then the background's
// UV-animation name and the font family file name.
#pragma once

#include <vector>

#include "gui/Z_Control.h"
#include "gui/Z_ImageElement.h"
#include "gui/Z_TextElement.h"

class Z_Label : public Z_Control
{
public:
    Z_Label();

    int32_t GetType() const override { return ZCT_LABEL; }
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
    void OnEnter() override;
    void OnLeave() override;
    void DrawHighlight() override;
    void ApplyTextTable(const Z_TextTable* table) override;
    uint32_t IsInteractive() const override { return 0; }
    int LoadRecord(Z_ScreenReadContext& context) override;

    void SetImage(UVAnimationCache* cache, void* animation);
    // Nothing when the text equals the current one (string comparison);
    // else stores it and wraps it again.
    void SetText(const Z_String& text);
    void ClearText();
    void SetTextColor(const Z_Color& color);
    void SetFontFamily(Z_FontHandle family);
    void SetTextSize(float size);
    void SetMargins(float x, float y);
    void SetAlignment(uint32_t horizontal, uint32_t vertical);
    // The widest line (fraction of the screen width); 0 without lines.
    float GetTextWidth() const;
    const Z_String& GetText() const { return m_Text; }
    uint32_t GetTextId() const { return m_TextId; }
    float GetMarginX() const { return m_MarginX; }
    uint32_t GetHAlign() const { return m_HAlign; }
    const std::vector<Z_TextElement>& GetLines() const { return m_Lines; }
    Z_ImageElement& GetBackground() { return m_Background; }

protected:
    // Breaks the text into lines that fit the width less both margins.
    void WrapText();
    void PlaceLines();
    // Moves every line by (dx, dy) and sets its clipping rectangle to the
    // label's inner rectangle shifted by the same.
    void ShiftLines(float dx, float dy);
    // The colour of the lines now: disabled, highlighted between OnEnter and
    // OnLeave (also across a new wrap), else the normal text colour.
    const Z_Color& ShownTextColor() const
    {
        return IsDisabled() ? m_DisabledTextColor : (m_Entered ? m_HighlightTextColor : m_TextColor);
    }
    void ColorLines(const Z_Color& color);
    int LoadLabelBlock(Z_ScreenReadContext& context);

    Z_ImageElement m_Background;
    std::vector<Z_TextElement> m_Lines;
    Z_String m_Text;
    uint32_t m_TextId;
    Z_FontHandle m_Family;
    Z_Color m_TextColor;
    Z_Color m_DisabledTextColor;
    Z_Color m_HighlightTextColor;
    float m_TextSize;
    float m_MarginX, m_MarginY;
    uint32_t m_DrawOutline;
    uint32_t m_HAlign;
    uint32_t m_VAlign;
    uint32_t m_Entered;
};
