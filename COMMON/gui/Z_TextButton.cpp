/*
 * Shows a text label in 3D space that can be pressed and can follow a bone of another control.
 * m_String keeps the text for comparison and rebuilding, while m_Text draws it and answers ray
 * tests. In Update, a link that yields a placement overrides position, orientation and scale;
 * otherwise the values from the setters stand. m_X, m_Y and m_Z hold the position without the
 * press nudge, which goes to m_Text alone, so a release can restore it exactly.
 */
#include "gui/Z_TextButton.h"

#include "gui/Z_GuiFrame3D.h"
#include "z_standard/Z_TableReader.h"
#include "z_standard/Z_TextTable.h"

namespace {

const Z_Vector kPressNudge(0.01f, 0.0f, -0.01f);

}  // namespace

Z_TextButton::Z_TextButton()
    : m_TextId(0),
      m_Font(nullptr),
      m_TextHeight(0.01f),
      m_SizeFraction(0.0f),
      m_HoverColor(0.0f, 1.0f, 0.0f, 1.0f),
      m_FixedBox(1),
      m_BoxW(1.0f),
      m_BoxH(0.3f),
      m_HoverHighlight(1),
      m_HAlign(0),
      m_VAlign(0),
      m_PressNudge(1),
      m_Pressed(0)
{
}

// Runs the default constructor first, because the assignment clears and reads members that must
// already be set up.
Z_TextButton::Z_TextButton(const Z_TextButton& other) : Z_TextButton()
{
    *this = other;
}

Z_TextButton& Z_TextButton::operator=(const Z_TextButton& other)
{
    // Without this test a self-assignment would clear its own text before copying it.
    if (this == &other)
        return *this;
    m_Text.Clear();
    Z_Control::CopyFrom(other);
    m_String = other.m_String;
    m_Text = other.m_Text;
    m_TextId = other.m_TextId;
    m_Font = other.m_Font;
    m_TextHeight = other.m_TextHeight;
    m_SizeFraction = other.m_SizeFraction;
    m_HoverColor = other.m_HoverColor;
    m_FixedBox = other.m_FixedBox;
    m_BoxW = other.m_BoxW;
    m_BoxH = other.m_BoxH;
    m_HoverHighlight = other.m_HoverHighlight;
    m_HAlign = other.m_HAlign;
    m_VAlign = other.m_VAlign;
    m_Link = other.m_Link;
    // The copy keeps the link's names and offset but is not attached to the other button's
    // control.
    m_Link.control = nullptr;
    m_PressNudge = other.m_PressNudge;
    // A copy starts released, even when its source is held down.
    m_Pressed = 0;
    return *this;
}

// Equal text returns early, so m_Text is not given the same string again.
void Z_TextButton::SetText(const Z_String& text)
{
    const uint32_t n = text.GetLength();
    bool same = n == m_String.GetLength();
    for (uint32_t i = 0; same && i < n; ++i)
        same = text[static_cast<int32_t>(i)] == m_String[static_cast<int32_t>(i)];
    if (same)
        return;
    m_String = text;
    m_Text.SetText(text);
}

void Z_TextButton::SetFixedBox(uint32_t on, float w, float h)
{
    m_FixedBox = on;
    m_BoxW = w;
    m_BoxH = h;
}

void Z_TextButton::Unfollow()
{
    // After the link is dropped, the text's current position is taken over as the button's own.
    m_Link.Unfollow();
    SetPosition3D(m_Text.GetPosition());
}

void Z_TextButton::UpdateLayout()
{
    // Goes to m_Text directly, since SetText would see an unchanged string and return without
    // rebuilding.
    const Z_String text = m_String;
    m_Text.Clear();
    m_Text.Rebuild();
    m_Text.SetText(text);
}

void Z_TextButton::Update(uint32_t /*timeMs*/)
{
    Z_BonePlacement p;
    if (m_Link.Place(p)) {
        // Turns the bone's offset by the control's rotation before adding the control's position,
        // which gives the button's own place without a nudge.
        Z_Vector b = p.bone;
        p.controlRotation.Rotate(b);
        const Z_Vector own = p.controlPosition + b;
        m_X = own.x;
        m_Y = own.y;
        m_Z = own.z;
        Z_Vector t = p.bone;
        if (m_Pressed)
            t += kPressNudge;
        // The nudge is already in t here, so it turns with the control; in SetPosition3D and
        // OnPress it is added along fixed axes.
        p.controlRotation.Rotate(t);
        m_Text.SetPosition(p.controlPosition + t);
        // Quaternion products depend on order, so the two rotations must not be swapped.
        m_Text.SetOrientation(Z_QuatProduct(p.controlRotation, p.boneRotation));
        m_Text.SetScale(p.scale);
    }
    m_Text.Draw();
}

void Z_TextButton::SetPosition3D(const Z_Vector& p)
{
    m_X = p.x;
    m_Y = p.y;
    m_Z = p.z;
    // With p at (1, 2, 3), a nudged press puts the text at (1.01, 2, 2.99) while the members keep
    // p.
    m_Text.SetPosition(m_Pressed && m_PressNudge ? p + kPressNudge : p);
}

void Z_TextButton::SetOrientation(const Z_Quaternion& q)
{
    m_Orientation = q;
    m_Text.SetOrientation(q);
}

void Z_TextButton::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    m_Color = color;
    if (!IsDisabled())
        m_Text.SetColor(color);
}

void Z_TextButton::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    m_DisabledColor = color;
    if (IsDisabled())
        m_Text.SetColor(color);
}

void Z_TextButton::Disable()
{
    m_Flags |= ZCF_DISABLED;
    m_Text.SetColor(m_DisabledColor);
}

void Z_TextButton::Enable()
{
    m_Flags &= ~ZCF_DISABLED;
    m_Text.SetColor(m_Color);
}

void Z_TextButton::SetAlpha(float factor)
{
    m_Text.SetColor(Z_ScaleAlpha(ShownColor(), factor));
}

uint32_t Z_TextButton::HitTest(float x, float y) const
{
    Z_Vector ray[2];
    MakePickRay(x, y, ray);
    // With a fixed box the clickable area is m_BoxW by m_BoxH whatever the text; otherwise the
    // text itself is tested.
    return m_FixedBox ? m_Text.IntersectBox(ray, m_BoxW, m_BoxH, nullptr) : m_Text.IntersectRay(ray, nullptr);
}

// Tests the text even when a fixed box is set, unlike HitTest. A null ray counts as a miss.
uint32_t Z_TextButton::IntersectRay(const Z_Vector* ray, Z_Vector* hit) const
{
    return ray ? m_Text.IntersectRay(ray, hit) : 0u;
}

void Z_TextButton::DrawHighlight()
{
    if (m_FixedBox)
        m_Text.DrawOutline(m_HighlightColor, m_BoxW, m_BoxH);
}

void Z_TextButton::OnPress()
{
    // A repeated press changes nothing, and the nudge starts from OwnPosition(), so it cannot add
    // up.
    if (m_Pressed)
        return;
    m_Pressed = 1;
    if (m_PressNudge)
        m_Text.SetPosition(OwnPosition() + kPressNudge);
}

void Z_TextButton::OnRelease()
{
    if (!m_Pressed)
        return;
    m_Pressed = 0;
    if (m_PressNudge)
        m_Text.SetPosition(OwnPosition());
}

void Z_TextButton::ApplyTextTable(const Z_TextTable* table)
{
    Z_String text;
    // With no table or a failed lookup, the present text stays.
    if (table && Z_GetText(table, text, m_TextId))
        SetText(text);
}

int Z_TextButton::LoadRecord(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    uint32_t textId = 0, hover = 0, fixedBox = 0, hoverHighlight = 0, hAlign = 0, vAlign = 0, nudge = 0;
    float height = 0.0f, fraction = 0.0f, bw = 0.0f, bh = 0.0f;
    Z_Vector offset;
    if (!Load(c) || !c.Get(textId) || !c.Get(height) || !c.Get(fraction) || !c.Get(hover) || !c.Get(fixedBox) ||
        !c.Get(bw) || !c.Get(bh) || !c.Get(hoverHighlight) || !c.Get(hAlign) || !c.Get(vAlign) ||
        !c.Get(offset.x) || !c.Get(offset.y) || !c.Get(offset.z) || !c.Get(nudge))
        return 0;
    void* font = nullptr;
    // The names go straight into m_Link, while the block above waits in locals until all reads
    // have succeeded.
    if (!c.Get(m_Link.fileControlName) || !c.Get(m_Link.fileBoneName) || !context.ReadFont(&font))
        return 0;
    m_TextId = textId;
    // m_Text is told of a new height, size fraction, alignment or font when it differs from the
    // member here, so member and text must be changed together.
    if (height != m_TextHeight) {
        m_TextHeight = height;
        m_Text.SetHeight(height);
    }
    if (fraction != m_SizeFraction) {
        m_SizeFraction = fraction;
        m_Text.SetSizeFraction(fraction);
    }
    m_HoverColor = Z_Color(hover);
    m_FixedBox = fixedBox;
    m_BoxW = bw;
    m_BoxH = bh;
    m_HoverHighlight = hoverHighlight;
    if (hAlign != m_HAlign) {
        m_HAlign = hAlign;
        m_Text.SetHAlign(hAlign);
    }
    if (vAlign != m_VAlign) {
        m_VAlign = vAlign;
        m_Text.SetVAlign(vAlign);
    }
    m_Link.offset = offset;
    m_PressNudge = nudge;
    // A null font keeps the one already in use.
    if (font && font != m_Font) {
        m_Font = font;
        m_Text.SetFont(font);
    }
    // m_Text holds its own colour, position and orientation, so the control's values are passed on
    // last.
    m_Text.SetColor(ShownColor());
    SetPosition3D(Z_Vector(m_X, m_Y, m_Z));
    SetOrientation(m_Orientation);
    return 1;
}
