/*
 * Draws a box image, a check image while ticked, and a text label beside them. PlaceParts derives
 * all positions from the control's rectangle and the part sizes, and the setters that change those
 * call it again. It also stores the box rectangle that Click tests, so drawing and hit testing
 * agree. Image and text colours are stored separately for the enabled and disabled states and
 * copied to the parts when the state changes.
 */
#include "gui/Z_CheckBox.h"

#include "z_standard/Z_TableReader.h"
#include "z_standard/Z_TextTable.h"

Z_CheckBox::Z_CheckBox()
    : m_Checked(0),
      m_BoxOnLeft(1),
      m_LabelTextId(0),
      m_Font(nullptr),
      m_TextColor(1.0f, 1.0f, 1.0f, 1.0f),
      m_DisabledTextColor(0.5f, 0.5f, 0.5f, 1.0f),
      m_TextSize(0.01f),
      m_Gap(0.01f),
      m_BoxW(0.05f),
      m_BoxH(0.05f),
      m_CheckW(0.05f),
      m_CheckH(0.05f),
      m_Box{0, 0, 0, 0}
{
    m_Label.SetHAlign(1);
    m_Label.SetVAlign(0);
    // SetTextSize returns early for an equal size, so the default has to reach the label here.
    m_Label.SetSize(m_TextSize);
}

// With x 0.2, box width 0.05 and gap 0.01, a box on the left starts at 0.2 and its label at 0.26.
// With control width 0.3, a box on the right starts at 0.45. Vertically the box is centred, and
// the check is centred on the box, so it may be larger than the box and overhang evenly.
void Z_CheckBox::PlaceParts()
{
    const float left = m_BoxOnLeft ? m_X : m_X + m_Width - m_BoxW;
    const float top = m_Y + (m_Height - m_BoxH) / 2.0f;
    m_Box[0] = left;
    m_Box[1] = top;
    m_Box[2] = left + m_BoxW;
    m_Box[3] = top + m_BoxH;
    m_Label.SetPosition(m_BoxOnLeft ? m_Box[2] + m_Gap : left - m_Gap, m_Y + m_Height / 2.0f);
    m_BoxImage.SetPosition(left, top);
    m_BoxImage.SetSize(m_BoxW, m_BoxH);
    m_Check.SetPosition(left + (m_BoxW - m_CheckW) / 2.0f, top + (m_BoxH - m_CheckH) / 2.0f);
    m_Check.SetSize(m_CheckW, m_CheckH);
}

void Z_CheckBox::Click(float x, float y)
{
    // Edges count as inside. A click elsewhere in the control, such as in the gap, changes
    // nothing.
    const bool inBox = x >= m_Box[0] && x <= m_Box[2] && y >= m_Box[1] && y <= m_Box[3];
    if (inBox || m_Label.HitTest(x, y))
        m_Checked = m_Checked ? 0u : 1u;
}

void Z_CheckBox::SetTextColor(const Z_Color& color)
{
    // Stored even while disabled, so that Enable can show it later.
    m_TextColor = color;
    if (!IsDisabled())
        m_Label.SetColor(color);
}

void Z_CheckBox::SetDisabledTextColor(const Z_Color& color)
{
    m_DisabledTextColor = color;
    if (IsDisabled())
        m_Label.SetColor(color);
}

void Z_CheckBox::SetTextSize(float size)
{
    if (size == m_TextSize)
        return;
    m_TextSize = size;
    m_Label.SetSize(size);
}

void Z_CheckBox::SetBoxSize(float width, float height)
{
    m_BoxW = width;
    m_BoxH = height;
    PlaceParts();
}

void Z_CheckBox::SetCheckSize(float width, float height)
{
    m_CheckW = width;
    m_CheckH = height;
    PlaceParts();
}

void Z_CheckBox::SetBoxOnLeft(uint32_t on)
{
    m_BoxOnLeft = on;
    PlaceParts();
}

void Z_CheckBox::SetGap(float gap)
{
    m_Gap = gap;
    PlaceParts();
}

void Z_CheckBox::SetFont(Z_FontHandle family)
{
    m_Font = family;
    m_Label.SetFontFamily(family);
}

void Z_CheckBox::SetBlend(uint32_t blend)
{
    m_BoxImage.SetBlend(blend);
    m_Check.SetBlend(blend);
}

void Z_CheckBox::SetImages(UVAnimationCache* cache, void* box, void* check)
{
    // As with the button's images, a null animation is passed with a null cache.
    m_BoxImage.SetAnimation(box ? cache : nullptr, box);
    m_Check.SetAnimation(check ? cache : nullptr, check);
}

void Z_CheckBox::UpdateLayout()
{
    SetPosition(m_X, m_Y);
    SetSize(m_Width, m_Height);
    // Goes to the label directly, because SetTextSize would return early for the unchanged size.
    m_Label.SetSize(m_TextSize);
    m_Label.Refresh();
    PlaceParts();
}

void Z_CheckBox::Reset(uint32_t timeMs)
{
    m_BoxImage.GetAnimator().Start(timeMs);
    m_Check.GetAnimator().Start(timeMs);
}

void Z_CheckBox::Update(uint32_t timeMs)
{
    m_BoxImage.GetAnimator().Update(timeMs);
    Z_ImageList::Add(&m_BoxImage);
    // The check's animation advances only while ticked, and the check is queued after the box it
    // sits on.
    if (m_Checked) {
        m_Check.GetAnimator().Update(timeMs);
        Z_ImageList::Add(&m_Check);
    }
    m_Label.Draw();
}

void Z_CheckBox::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    PlaceParts();
}

void Z_CheckBox::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    PlaceParts();
}

void Z_CheckBox::SetDepth(float z)
{
    m_Z = z;
    m_BoxImage.SetDepth(z);
    m_Check.SetDepth(z);
    // The text gets a slightly smaller depth than the images, so the two do not share one depth
    // value.
    m_Label.SetDepth(z - 0.00001f);
}

void Z_CheckBox::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    m_Color = color;
    // Only the images take this colour; the label has its own pair of text colours.
    if (!IsDisabled()) {
        m_BoxImage.SetColor(color);
        m_Check.SetColor(color);
    }
}

void Z_CheckBox::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    m_DisabledColor = color;
    if (IsDisabled()) {
        m_BoxImage.SetColor(color);
        m_Check.SetColor(color);
    }
}

// Swaps all three parts to their disabled colours. The enabled ones stay in m_Color and
// m_TextColor for Enable to restore.
void Z_CheckBox::Disable()
{
    m_Flags |= ZCF_DISABLED;
    m_BoxImage.SetColor(m_DisabledColor);
    m_Check.SetColor(m_DisabledColor);
    m_Label.SetColor(m_DisabledTextColor);
}

void Z_CheckBox::Enable()
{
    m_Flags &= ~ZCF_DISABLED;
    m_BoxImage.SetColor(m_Color);
    m_Check.SetColor(m_Color);
    m_Label.SetColor(m_TextColor);
}

void Z_CheckBox::SetAlpha(float factor)
{
    const uint32_t translucent = factor != 1.0f ? 1u : 0u;
    for (Z_ImageElement* image : {&m_BoxImage, &m_Check}) {
        // Starts from the stored colour each time, so repeated fades do not multiply up and a
        // factor of 1 brings back full alpha.
        image->SetColor(Z_ScaleAlpha(ShownColor(), factor));
        image->SetTranslucent(translucent);
    }
    m_Label.SetColor(Z_ScaleAlpha(IsDisabled() ? m_DisabledTextColor : m_TextColor, factor));
}

void Z_CheckBox::ApplyTextTable(const Z_TextTable* table)
{
    Z_String text;
    // Without a table, or when the lookup fails, the label keeps its current text.
    if (table && Z_GetText(table, text, m_LabelTextId))
        m_Label.SetText(text);
}

int Z_CheckBox::LoadRecord(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    uint32_t blend = 0, boxLeft = 0, textId = 0, textColor = 0, disabledText = 0;
    float size = 0.0f, gap = 0.0f, bw = 0.0f, bh = 0.0f, cw = 0.0f, ch = 0.0f;
    // The short-circuit chain stops at the first failed read, and its order is the record's
    // layout. Apart from what Load has set, the check box is unchanged until the animations and
    // font have been read too.
    if (!Load(c) || !c.Get(blend) || !c.Get(boxLeft) || !c.Get(textId) || !c.Get(textColor) ||
        !c.Get(disabledText) || !c.Get(size) || !c.Get(gap) || !c.Get(bw) || !c.Get(bh) || !c.Get(cw) ||
        !c.Get(ch))
        return 0;
    void* box = nullptr;
    void* check = nullptr;
    void* font = nullptr;
    if (!context.ReadAnimation(&box) || !context.ReadAnimation(&check) || !context.ReadFont(&font))
        return 0;
    SetBlend(blend);
    // Assigned directly instead of through the setters, which would place the parts after each
    // value; SetPosition and SetSize below do it once all are in.
    m_BoxOnLeft = boxLeft;
    m_LabelTextId = textId;
    SetTextColor(Z_Color(textColor));
    SetDisabledTextColor(Z_Color(disabledText));
    m_Gap = gap;
    m_BoxW = bw;
    m_BoxH = bh;
    m_CheckW = cw;
    m_CheckH = ch;
    SetImages(context.animations, box, check);
    // A record without a font leaves the label's current family in place.
    if (font)
        SetFont(font);
    SetTextSize(size);
    SetPosition(m_X, m_Y);
    SetSize(m_Width, m_Height);
    return 1;
}
