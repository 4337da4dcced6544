/*
 * Runs a drop-down choice box: an embedded list box keeps the rows, while this code shows the
 * chosen row's text beside an arrow button and opens or closes the list. Two selections live side
 * by side: the list's own, which follows the pointer while the list is open, and m_Chosen, the
 * committed one. Releasing on a row or pressing the activate key commits the first to the second,
 * and Open copies the second back. Geometry is kept in fractions of the screen, and PlaceParts
 * derives the places of arrow, text and list from it, so it has to run after a change to any of
 * its inputs.
 */
#include "gui/Z_ComboBox.h"

#include "gui/Z_Screen.h"
#include "z_standard/Z_TableReader.h"

Z_ComboBox::Z_ComboBox()
    : m_Chosen(-1),
      m_DropUp(0),
      m_ArrowOnLeft(0),
      m_Open(0),
      m_ArrowPressed(0),
      m_PressOffset(1),
      m_JustOpened(0),
      m_TextColor(1.0f, 1.0f, 1.0f, 1.0f),
      m_DisabledTextColor(0.5f, 0.5f, 0.5f, 1.0f),
      m_Font(nullptr),
      m_TextSize(0.0f),
      m_MarginX(0.0f),
      m_MarginY(0.0f),
      m_ArrowWidth(0.05f),
      m_ArrowHeight(0.05f),
      m_ArrowRect{0, 0, 0, 0},
      m_UseRowColor(0)
{
    // Slightly less than the base control's default depth of 0.0001, so list and box differ in
    // depth even before SetDepth or LoadRecord runs.
    m_List.SetDepth(0.00009f);
    m_Text.SetHAlign(1);
    m_Text.SetVAlign(0);
    m_Text.SetSize(0.01f);
}

void Z_ComboBox::PlaceParts()
{
    // Works from the side the arrow is on, leaving one margin between edge, arrow and text. With x
    // 0.1, width 0.3, margin 0.01 and arrow width 0.05, an arrow on the right starts at 0.34 and
    // the text is clipped to 0.11..0.33; an arrow on the left starts at 0.11 and the text gets
    // 0.17..0.39.
    const float cy = m_Y + m_Height / 2.0f;
    const float ax = m_ArrowOnLeft ? m_X + m_MarginX : m_X + m_Width - m_ArrowWidth - m_MarginX;
    const float tx = m_ArrowOnLeft ? ax + m_ArrowWidth + m_MarginX : m_X + m_MarginX;
    const float right = m_ArrowOnLeft ? m_X + m_Width - m_MarginX : ax - m_MarginX;
    const float ay = cy - m_ArrowHeight / 2.0f;
    m_Arrow.SetPosition(ax, ay);
    m_PressedArrow.SetPosition(ax, ay);
    // Only the pressed picture shifts. m_ArrowRect below keeps the unshifted place, so the area
    // that OnArrow tests does not move under the pointer during a press.
    if (m_ArrowPressed && m_PressOffset)
        m_PressedArrow.SetPosition(ax + 0.001f, ay + 0.001f);
    m_ArrowRect[0] = ax;
    m_ArrowRect[1] = ay;
    m_ArrowRect[2] = ax + m_ArrowWidth;
    m_ArrowRect[3] = cy + m_ArrowHeight / 2.0f;
    m_Text.SetPosition(tx, cy);
    m_Text.SetClipRect(tx, m_Y + m_MarginY, right, m_Y + m_Height - m_MarginY);
    // Dropping up needs the list's own height, because the list's bottom edge must meet the top of
    // the box.
    m_List.SetPosition(m_X, m_DropUp ? m_Y - m_List.GetHeight() : m_Y + m_Height);
}

bool Z_ComboBox::OnArrow(float x, float y) const
{
    return x >= m_ArrowRect[0] && x <= m_ArrowRect[2] && y >= m_ArrowRect[1] && y <= m_ArrowRect[3];
}

void Z_ComboBox::ColorText(float factor)
{
    Z_Color c = IsDisabled() ? m_DisabledTextColor : m_TextColor;
    // The row's colour takes precedence over both text colours, the disabled one included.
    if (m_UseRowColor)
        m_List.GetSelectedColor(c);
    m_Text.SetColor(Z_ScaleAlpha(c, factor));
}

void Z_ComboBox::UpdateLayout()
{
    // Passes the stored fractions through the setters again, so that the parts work out their
    // pixels for the current screen size.
    SetArrowSize(m_ArrowWidth, m_ArrowHeight);
    m_List.UpdateLayout();
    m_Text.SetSize(m_TextSize);
    m_Text.Refresh();
    SetPosition(m_X, m_Y);
    SetSize(m_Width, m_Height);
}

void Z_ComboBox::Reset(uint32_t timeMs)
{
    m_Background.GetAnimator().Start(timeMs);
    m_Arrow.GetAnimator().Start(timeMs);
    m_PressedArrow.GetAnimator().Start(timeMs);
    m_List.Reset(timeMs);
}

void Z_ComboBox::Update(uint32_t timeMs)
{
    m_Background.GetAnimator().Update(timeMs);
    Z_ImageList::Add(&m_Background);
    // Only the arrow picture in use is advanced and queued; the other one's animation stands still
    // meanwhile.
    Z_ImageElement& arrow = m_ArrowPressed ? m_PressedArrow : m_Arrow;
    arrow.GetAnimator().Update(timeMs);
    Z_ImageList::Add(&arrow);
    m_Text.Draw();
    if (m_Open)
        m_List.Update(timeMs);
    // The open list lies over everything drawn before it.
    Z_Screen::FlushImages();
    // Text goes out after the images, or the box and list pictures would cover it. Both calls also
    // draw whatever earlier controls had queued.
    Z_Font::DrawQueuedText();
}

void Z_ComboBox::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    m_Background.SetPosition(x, y);
    PlaceParts();
}

void Z_ComboBox::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    m_Background.SetSize(width, height);
    m_List.SetWidth(width);
    PlaceParts();
}

void Z_ComboBox::SetDepth(float z)
{
    m_Z = z;
    m_Background.SetDepth(z);
    m_Arrow.SetDepth(z);
    m_PressedArrow.SetDepth(z);
    m_List.SetDepth(z - 0.0001f);
    m_Text.SetDepth(z);
}

void Z_ComboBox::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    m_Color = color;
    // While disabled the colour is only stored; Enable applies it later.
    if (!IsDisabled())
        for (Z_ImageElement* image : {&m_Background, &m_Arrow, &m_PressedArrow})
            image->SetColor(color);
}

void Z_ComboBox::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    m_DisabledColor = color;
    if (IsDisabled())
        for (Z_ImageElement* image : {&m_Background, &m_Arrow, &m_PressedArrow})
            image->SetColor(color);
}

void Z_ComboBox::Disable()
{
    m_Flags |= ZCF_DISABLED;
    for (Z_ImageElement* image : {&m_Background, &m_Arrow, &m_PressedArrow})
        image->SetColor(m_DisabledColor);
    m_List.Disable();
    m_Text.SetColor(m_DisabledTextColor);
}

void Z_ComboBox::Enable()
{
    m_Flags &= ~ZCF_DISABLED;
    for (Z_ImageElement* image : {&m_Background, &m_Arrow, &m_PressedArrow})
        image->SetColor(m_Color);
    m_List.Enable();
    m_Text.SetColor(m_TextColor);
}

void Z_ComboBox::SetAlpha(float factor)
{
    for (Z_ImageElement* image : {&m_Background, &m_Arrow, &m_PressedArrow}) {
        // Scales from the stored colour and not from the one shown last, so repeated calls do not
        // add up: factor 0.5 and then 0.25 on an opaque colour leaves alpha 0.25, not 0.125.
        image->SetColor(Z_ScaleAlpha(ShownColor(), factor));
        image->SetTranslucent(factor != 1.0f ? 1u : 0u);
    }
    ColorText(factor);
    m_List.SetAlpha(factor);
}

uint32_t Z_ComboBox::HitTest(float x, float y) const
{
    // An open list widens the control's hit area beyond its rectangle. Code that means the box
    // alone therefore calls Z_Control::HitTest by its qualified name, as MouseDown does.
    if (Z_Control::HitTest(x, y))
        return 1;
    return m_Open ? m_List.HitTest(x, y) : 0u;
}

void Z_ComboBox::OnPress()
{
    m_ArrowPressed = 1;
    PlaceParts();
}

void Z_ComboBox::OnRelease()
{
    m_ArrowPressed = 0;
    PlaceParts();
}

void Z_ComboBox::ApplyTextTable(const Z_TextTable* table)
{
    if (table == nullptr)
        return;
    m_List.ApplyTextTable(table);
    PlaceParts();
}

// --- Content ---------------------------------------------------------------

void Z_ComboBox::Clear()
{
    m_List.Clear();
    // The list decides what its selection becomes after a change of rows. Passing the result
    // through SetSelection brings m_Chosen, the shown text and its colour into line, as in the
    // other methods that add or remove rows.
    SetSelection(m_List.GetSelection());
}

void Z_ComboBox::AddItem(const Z_String& text, uint32_t value)
{
    m_List.AddItem(text, value);
    SetSelection(m_List.GetSelection());
}

void Z_ComboBox::AddColoredItem(const Z_String& text, const Z_Color& color, uint32_t value)
{
    m_List.AddColoredItem(text, color, value);
    SetSelection(m_List.GetSelection());
}

uint32_t Z_ComboBox::InsertItem(uint32_t index, const Z_String& text, uint32_t value)
{
    // A row inserted without a colour takes the text colour of this moment; a later SetTextColor
    // does not go back to it here.
    return InsertColoredItem(index, text, m_TextColor, value);
}

uint32_t Z_ComboBox::InsertColoredItem(uint32_t index, const Z_String& text, const Z_Color& color, uint32_t value)
{
    const uint32_t r = m_List.InsertItem(index, text, color, value);
    SetSelection(m_List.GetSelection());
    return r;
}

uint32_t Z_ComboBox::RemoveItem(uint32_t index)
{
    const uint32_t r = m_List.RemoveItem(index);
    SetSelection(m_List.GetSelection());
    return r;
}

uint32_t Z_ComboBox::SetItem(uint32_t index, const Z_String& text, uint32_t value)
{
    return m_List.SetItem(index, text, value);
}

void Z_ComboBox::SetSelection(int32_t index)
{
    const int32_t n = static_cast<int32_t>(m_List.GetRowCount());
    index = index < -1 ? -1 : (index > n ? n : index);
    // The list must be set first, since the text and the optional row colour below are read back
    // from its selection.
    m_List.SetSelection(index);
    Z_String text("");
    m_List.GetSelectedText(text);
    m_Text.SetText(text);
    ColorText();
    m_Chosen = index;
}

void Z_ComboBox::SelectByText(const Z_String& text)
{
    m_List.SelectByText(text);
    Z_String shown("");
    m_List.GetSelectedText(shown);
    m_Text.SetText(shown);
    // Read back from the list, because the search happens there and its result is not known here.
    m_Chosen = m_List.GetSelection();
}

void Z_ComboBox::SetUseRowColor(uint32_t value, uint32_t alsoList)
{
    m_UseRowColor = value;
    if (alsoList)
        m_List.SetKeepRowColor(value);
    PlaceParts();
}

void Z_ComboBox::SetTextColor(const Z_Color& color)
{
    m_TextColor = color;
    if (!IsDisabled())
        ColorText();
}

void Z_ComboBox::SetDisabledTextColor(const Z_Color& color)
{
    if (color.packed == m_DisabledTextColor.packed)
        return;
    m_DisabledTextColor = color;
    if (IsDisabled())
        ColorText();
}

void Z_ComboBox::SetTextSize(float size)
{
    m_TextSize = size;
    m_Text.SetSize(size);
    PlaceParts();
}

void Z_ComboBox::SetArrowSize(float width, float height)
{
    m_ArrowWidth = width;
    m_ArrowHeight = height;
    m_Arrow.SetSize(width, height);
    m_PressedArrow.SetSize(width, height);
    PlaceParts();
}

void Z_ComboBox::SetBlend(uint32_t blend)
{
    for (Z_ImageElement* image : {&m_Background, &m_Arrow, &m_PressedArrow})
        image->SetBlend(blend);
    m_List.SetBlend(blend);
}

void Z_ComboBox::CopyText() const
{
    Z_CopyToClipboard(m_Text.GetText());
}

// --- Input -----------------------------------------------------------------

void Z_ComboBox::Open()
{
    m_Open = 1;
    m_JustOpened = 1;
    // Drops any selection that hovering left behind when the list was last closed without a
    // choice, so it opens on the committed row.
    m_List.SetSelection(m_Chosen);
}

uint32_t Z_ComboBox::MouseDown(float x, float y)
{
    if (m_Open) {
        // The box is tested before the list: a press on it closes the open list, whether or not it
        // hits the arrow.
        if (Z_Control::HitTest(x, y)) {
            const bool arrow = OnArrow(x, y);
            if (arrow)
                OnPress();
            m_Open = 0;
            return arrow ? 1u : 0u;
        }
        if (m_List.HitTest(x, y)) {
            // The list stays open during the press; the row is committed in MouseUp, which leaves
            // room for dragging the scroll bar or sliding to another row.
            m_List.MouseDown(x, y);
            return 0;
        }
        m_Open = 0;
        return 0;
    }
    if (OnArrow(x, y))
        OnPress();
    Open();
    return 0;
}

void Z_ComboBox::MouseUp(float x, float y)
{
    // Done before the check for an open list, because the press may have closed the list and the
    // arrow must still come back up.
    if (m_ArrowPressed)
        OnRelease();
    if (!m_Open)
        return;
    // A scroll drag ends here wherever the pointer is, even outside the list, and neither chooses
    // a row nor closes the list.
    if (m_List.IsScrolling()) {
        m_List.MouseUp();
        return;
    }
    if (m_List.HitTest(x, y)) {
        if (m_List.IsOnScrollBar(x, y)) {
            m_List.MouseUp();
            return;
        }
        // With no row selected nothing is committed and m_Chosen keeps its value, but the list
        // still closes.
        if (m_List.GetSelection() >= 0)
            SetSelection(m_List.GetSelection());
        m_Open = 0;
        return;
    }
    // The click that opens the list ends with a release on the box, outside the list. This flag
    // absorbs that one release; without it the list would close again at once. A later release
    // outside does close it.
    if (m_JustOpened) {
        m_JustOpened = 0;
        return;
    }
    m_Open = 0;
}

void Z_ComboBox::MouseMove(float x, float y)
{
    // Sliding off the arrow lets it up, and sliding back does not press it again.
    if (m_ArrowPressed && !OnArrow(x, y))
        OnRelease();
    if (!m_Open)
        return;
    if (m_List.IsScrolling()) {
        m_List.MouseMove(x, y);
        return;
    }
    // Hovering moves the list's selection only; m_Chosen and the shown text wait for the release.
    // The scroll bar is left out so that reaching for it does not change the row.
    if (m_List.HitTest(x, y) && !m_List.IsOnScrollBar(x, y))
        m_List.SelectRowAt(y);
}

void Z_ComboBox::Wheel(int32_t count)
{
    if (m_Open)
        m_List.Wheel(count);
}

void Z_ComboBox::KeyActivate()
{
    if (m_Open) {
        // Commits the list's selection just as a release on a row does.
        if (m_List.GetSelection() >= 0)
            SetSelection(m_List.GetSelection());
        m_Open = 0;
        return;
    }
    Open();
}

void Z_ComboBox::SelectPrevious()
{
    if (!m_Open)
        return;
    m_List.SelectPrevious();
    // Unlike hovering, a key step commits at once, so closing the list afterwards keeps the new
    // row.
    SetSelection(m_List.GetSelection());
}

void Z_ComboBox::SelectNext()
{
    if (!m_Open)
        return;
    m_List.SelectNext();
    SetSelection(m_List.GetSelection());
}

// --- Loading ---------------------------------------------------------------

int Z_ComboBox::LoadRecord(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    // The common part is applied as it is read, while this type's own values are collected first
    // and applied after the last name: a short read in the block or names leaves the old combo box
    // settings in place.
    if (!Load(c))
        return 0;
    uint32_t blend = 0, dropUp = 0, arrowLeft = 0, pressOffset = 0, textColor = 0, disabledText = 0;
    float textSize = 0.0f, mx = 0.0f, my = 0.0f, aw = 0.0f, ah = 0.0f;
    if (!c.Get(blend) || !c.Get(dropUp) || !c.Get(arrowLeft) || !c.Get(pressOffset) || !c.Get(textColor) ||
        !c.Get(disabledText) || !c.Get(textSize) || !c.Get(mx) || !c.Get(my) || !c.Get(aw) || !c.Get(ah))
        return 0;
    void* images[3] = {};
    void* font = nullptr;
    // An empty name or an animation that does not load gives a null image and still succeeds; only
    // a short read stops the loading. The order is background, arrow, pressed arrow.
    for (void*& image : images)
        if (!context.ReadAnimation(&image))
            return 0;
    if (!context.ReadFont(&font))
        return 0;
    SetBlend(blend);
    SetTextColor(Z_Color(textColor));
    SetDisabledTextColor(Z_Color(disabledText));
    m_DropUp = dropUp;
    m_ArrowOnLeft = arrowLeft;
    m_PressOffset = pressOffset;
    m_MarginX = mx;
    m_MarginY = my;
    SetArrowSize(aw, ah);
    UVAnimationCache* cache = context.animations;
    // Cache and handle go in together or both as null.
    m_Background.SetAnimation(images[0] ? cache : nullptr, images[0]);
    m_Arrow.SetAnimation(images[1] ? cache : nullptr, images[1]);
    m_PressedArrow.SetAnimation(images[2] ? cache : nullptr, images[2]);
    m_Font = font;
    m_Text.SetFontFamily(font);
    SetTextSize(textSize);
    m_Background.SetPosition(m_X, m_Y);
    m_Background.SetSize(m_Width, m_Height);
    m_List.SetWidth(m_Width);
    if (!m_List.LoadRecord(context))
        return 0;
    // Set again after the list's record, so that the combo box's blend and this depth win over
    // whatever that record set.
    m_List.SetBlend(blend);
    m_List.SetDepth(0.00009f);
    // Has to follow the list's record: a list that drops up is placed by its height.
    PlaceParts();
    return 1;
}
