/*
 * Keeps a text broken into lines and places them over a background image. Changes of text, font,
 * size, margins or alignment go through WrapText, which rebuilds the lines and ends in PlaceLines;
 * a change of position or depth needs only PlaceLines. The stored values are fractions of the
 * screen, so UpdateLayout can apply them again after the screen size has changed. Colours are
 * stored apart from what is shown, and the disabled flag and m_Entered pick the text colour in
 * use.
 */
#include "gui/Z_Label.h"

#include <algorithm>

#include "Z_Rasterizer/Z_RastTable.h"
#include "z_standard/Z_TableReader.h"
#include "z_standard/Z_TextTable.h"

namespace {

// Characters first..last of the text (empty when last < first).
Z_String LabelSubText(const Z_String& text, int32_t first, int32_t last)
{
    Z_String out;
    if (last < first || first < 0)
        return Z_String("");
    out.Assign(text.GetWide() + first, static_cast<uint32_t>(last - first + 1));
    return out;
}

// The first space at or after the index, or -1.
int32_t LabelNextSpace(const Z_String& text, int32_t from)
{
    const int32_t n = static_cast<int32_t>(text.GetLength());
    for (int32_t i = std::max(from, 0); i < n; ++i)
        if (text[i] == u' ')
            return i;
    return -1;
}

}  // namespace

Z_Label::Z_Label()
    : m_TextId(0),
      m_Family(nullptr),
      m_TextColor(1.0f, 1.0f, 1.0f, 1.0f),
      m_DisabledTextColor(0.5f, 0.5f, 0.5f, 1.0f),
      m_HighlightTextColor(0.0f, 1.0f, 0.0f, 1.0f),
      m_TextSize(0.01f),
      m_MarginX(0.0f),
      m_MarginY(0.0f),
      m_DrawOutline(1),
      m_HAlign(1),
      m_VAlign(0),
      m_Entered(0)
{
}

void Z_Label::UpdateLayout()
{
    m_Background.SetPosition(m_X, m_Y);
    m_Background.SetSize(m_Width, m_Height);
    WrapText();
}

void Z_Label::Reset(uint32_t timeMs)
{
    m_Background.GetAnimator().Start(timeMs);
}

void Z_Label::Update(uint32_t timeMs)
{
    m_Background.GetAnimator().Update(timeMs);
    Z_ImageList::Add(&m_Background);
    // WrapText leaves the old lines standing when the text becomes empty; this test keeps them
    // from being drawn.
    if (!m_Text.IsEmpty())
        for (Z_TextElement& line : m_Lines)
            line.Draw();
}

void Z_Label::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    m_Background.SetPosition(x, y);
    PlaceLines();
}

void Z_Label::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    m_Background.SetSize(width, height);
    WrapText();
}

void Z_Label::SetDepth(float z)
{
    m_Z = z;
    m_Background.SetDepth(z);
    PlaceLines();
}

void Z_Label::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    m_Color = color;
    // While disabled the new colour is only stored; Enable shows it.
    if (!IsDisabled())
        m_Background.SetColor(color);
}

void Z_Label::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    m_DisabledColor = color;
    if (IsDisabled())
        m_Background.SetColor(color);
}

void Z_Label::Disable()
{
    m_Flags |= ZCF_DISABLED;
    m_Background.SetColor(m_DisabledColor);
    ColorLines(m_DisabledTextColor);
}

void Z_Label::Enable()
{
    // The flag has to be cleared first, because ShownTextColor reads it.
    m_Flags &= ~ZCF_DISABLED;
    m_Background.SetColor(m_Color);
    ColorLines(ShownTextColor());
}

void Z_Label::SetAlpha(float factor)
{
    m_Background.SetColor(Z_ScaleAlpha(ShownColor(), factor));
    m_Background.SetTranslucent(factor != 1.0f ? 1u : 0u);
    // Scaled from the stored colour and not from the lines' present one, so 0.5 given twice stays
    // 0.5.
    ColorLines(Z_ScaleAlpha(ShownTextColor(), factor));
}

void Z_Label::OnEnter()
{
    m_Entered = 1;
    ColorLines(m_HighlightTextColor);
}

void Z_Label::OnLeave()
{
    m_Entered = 0;
    ColorLines(ShownTextColor());
}

void Z_Label::DrawHighlight()
{
    if (m_DrawOutline)
        Z_Control::DrawHighlight();
}

void Z_Label::ApplyTextTable(const Z_TextTable* table)
{
    Z_String text;
    if (table && Z_GetText(table, text, m_TextId))
        SetText(text);
}

void Z_Label::ColorLines(const Z_Color& color)
{
    for (Z_TextElement& line : m_Lines)
        line.SetColor(color);
}

int Z_Label::LoadLabelBlock(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    // Read into locals, so that a block cut short leaves the label's own fields as they were.
    uint32_t blend = 0, colours[3] = {}, textId = 0, hAlign = 0, vAlign = 0, outline = 0;
    float size = 0.0f, mx = 0.0f, my = 0.0f;
    if (!c.Get(blend) || !c.Get(colours[0]) || !c.Get(colours[1]) || !c.Get(colours[2]) || !c.Get(textId) ||
        !c.Get(hAlign) || !c.Get(vAlign) || !c.Get(size) || !c.Get(mx) || !c.Get(my) || !c.Get(outline))
        return 0;
    void* animation = nullptr;
    void* family = nullptr;
    if (!context.ReadAnimation(&animation) || !context.ReadFont(&family))
        return 0;
    m_Background.SetBlend(blend);
    m_TextColor = Z_Color(colours[0]);
    m_DisabledTextColor = Z_Color(colours[1]);
    m_HighlightTextColor = Z_Color(colours[2]);
    m_TextId = textId;
    m_HAlign = hAlign;
    m_VAlign = vAlign;
    m_TextSize = size;
    m_MarginX = mx;
    m_MarginY = my;
    m_DrawOutline = outline;
    SetImage(context.animations, animation);
    // Set directly, as LoadRecord wraps through SetSize afterwards.
    m_Family = family;
    return 1;
}

int Z_Label::LoadRecord(Z_ScreenReadContext& context)
{
    if (!Load(*context.cursor) || !LoadLabelBlock(context))
        return 0;
    SetPosition(m_X, m_Y);
    SetSize(m_Width, m_Height);
    return 1;
}

void Z_Label::SetImage(UVAnimationCache* cache, void* animation)
{
    m_Background.SetAnimation(animation ? cache : nullptr, animation);
}

void Z_Label::SetText(const Z_String& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    WrapText();
}

void Z_Label::ClearText()
{
    // Cleared here because WrapText returns early on an empty text.
    m_Lines.clear();
    m_Text = Z_String("");
}

void Z_Label::SetTextColor(const Z_Color& color)
{
    if (color.packed == m_TextColor.packed)
        return;
    m_TextColor = color;
    ColorLines(color);
}

void Z_Label::SetFontFamily(Z_FontHandle family)
{
    m_Family = family;
    WrapText();
}

void Z_Label::SetTextSize(float size)
{
    m_TextSize = size;
    WrapText();
}

void Z_Label::SetMargins(float x, float y)
{
    m_MarginX = x;
    m_MarginY = y;
    WrapText();
}

void Z_Label::SetAlignment(uint32_t horizontal, uint32_t vertical)
{
    m_HAlign = horizontal;
    m_VAlign = vertical;
    WrapText();
}

float Z_Label::GetTextWidth() const
{
    float widest = 0.0f;
    for (const Z_TextElement& line : m_Lines)
        widest = std::max(widest, line.GetWidth());
    return widest;
}

void Z_Label::WrapText()
{
    // Lines already made stay as they are when there is nothing to wrap or measure with.
    if (m_Text.IsEmpty() || Z_FontFamily::FromHandle(m_Family) == nullptr || m_TextSize <= 0.0f)
        return;
    const float room = m_Width - 2.0f * m_MarginX;
    m_Lines.clear();
    Z_TextElement measure;
    measure.SetFontFamily(m_Family);
    measure.SetSize(m_TextSize);
    measure.SetHAlign(m_HAlign);
    measure.SetVAlign(m_VAlign);
    measure.SetColor(ShownTextColor());
    // Copied before the text is set, so each line starts with the style alone.
    Z_TextElement style = measure;
    measure.SetText(m_Text);
    if (measure.GetWidth() <= room) {
        m_Lines.push_back(measure);
    } else {
        const int32_t last = static_cast<int32_t>(m_Text.GetLength()) - 1;
        auto append = [&](int32_t first, int32_t end) {
            m_Lines.push_back(style);
            m_Lines.back().SetText(LabelSubText(m_Text, first, end));
        };
        // l is the start of the current line and m the last space passed, the place to break. With
        // "aa bb cc" and room for one word and its space, the space at 5 overflows: "aa" (0 to 1)
        // is added, l becomes 3 and m 5.
        int32_t l = 0, m = 0, s;
        while ((s = LabelNextSpace(m_Text, m + 1)) >= 0) {
            const float w = measure.MeasureRange(static_cast<uint32_t>(l), static_cast<uint32_t>(s));
            if (w >= room) {
                // No space lies inside the line yet: the word is wider than the room, so it is
                // taken whole and left to the clipping rectangle.
                if (m <= l)
                    m = s;
                append(l, m - 1);
                l = m + 1;
            }
            m = s;
        }
        // The rest may still hold one break. l passes last when a trailing space ended a line, so
        // it is tested before measuring.
        if (l <= last && measure.MeasureRange(static_cast<uint32_t>(l), static_cast<uint32_t>(last)) >= room && m > l) {
            append(l, m - 1);
            l = m + 1;
        }
        append(l, last);
    }
    PlaceLines();
}

void Z_Label::PlaceLines()
{
    const size_t n = m_Lines.size();
    if (n == 0)
        return;
    const float gap = m_Lines.front().GetSpaceWidth();
    const float s = m_Lines.front().GetSize();
    // Three lines of 0.03 with gaps of 0.01 make 0.11.
    const float total = static_cast<float>(n - 1) * gap + static_cast<float>(n) * s;
    float y = 0.0f;
    switch (m_VAlign) {
    case 0:
        // y is the middle of the first line. For those three lines in a label at 0.2 with height
        // 0.3 it is 0.35 - 0.04 = 0.31, and the lines stand at 0.31, 0.35 and 0.39. The lower
        // bound stops a text that is too tall from starting above the top margin.
        y = std::max(m_Y + m_Height / 2.0f - (total - s) / 2.0f, m_Y + m_MarginY);
        break;
    case 1:
        y = m_Y + m_MarginY;
        break;
    case 2:
        // Here y is the bottom edge of a line, so the last one ends at the bottom margin.
        y = std::max(m_Y + m_Height - m_MarginY - total + s, m_Y + m_MarginY);
        break;
    default:
        break;
    }
    float x = m_X + m_MarginX;
    if (m_HAlign == 0)
        x = m_X + m_Width / 2.0f;
    else if (m_HAlign == 2)
        x = m_X + m_Width - m_MarginX;
    for (Z_TextElement& line : m_Lines) {
        line.SetPosition(x, y);
        // Only when the result stays above 0; otherwise the lines keep the depth they have.
        if (m_Z > 0.00001f)
            line.SetDepth(m_Z - 0.00001f);
        line.SetClipRect(m_X + m_MarginX, m_Y + m_MarginY, m_X + m_Width - m_MarginX, m_Y + m_Height - m_MarginY);
        y += s + gap;
    }
}

void Z_Label::ShiftLines(float dx, float dy)
{
    // Positions move from where the lines are, so calls add up; PlaceLines puts them back.
    for (Z_TextElement& line : m_Lines) {
        line.SetPosition(line.GetX() + dx, line.GetY() + dy);
        line.SetClipRect(m_X + m_MarginX + dx, m_Y + m_MarginY + dy, m_X + m_Width - m_MarginX + dx,
                         m_Y + m_Height - m_MarginY + dy);
    }
}
