/*
 * Keeps a screen control and the 3-D model it shows in step. The setters store placement, scale
 * and colour in the control and pass them to m_Element, which does the drawing and ray tests.
 * Loading reads the record into the control first, then goes through the same setters. The button
 * part adds a slide: press, release and toggle changes only arm it through StartSlide, and Update
 * moves the element while the control's own position stays the rest point.
 */
#include "gui/Z_ModelView.h"

#include "gui/Z_ModelButton.h"
#include "gui/Z_Screen.h"
#include "z_standard/Z_TableReader.h"

Z_ModelView::Z_ModelView() : m_ScaleXYZ(1.0f, 1.0f, 1.0f) {}

Z_ModelView::Z_ModelView(const Z_ModelView& other) : Z_Control(other), m_Element(other.m_Element), m_ScaleXYZ(other.m_ScaleXYZ)
{
}

Z_ModelView& Z_ModelView::operator=(const Z_ModelView& other)
{
    // Copying an element loads its model again, so self-assignment is skipped.
    if (this != &other)
        CopyModelView(other);
    return *this;
}

void Z_ModelView::CopyModelView(const Z_ModelView& other)
{
    Z_Control::CopyFrom(other);
    m_Element = other.m_Element;
    m_ScaleXYZ = other.m_ScaleXYZ;
}

void Z_ModelView::SetPosition3D(const Z_Vector& p)
{
    m_X = p.x;
    m_Y = p.y;
    m_Z = p.z;
    m_Element.m_Position = p;
}

void Z_ModelView::SetOrientation(const Z_Quaternion& q)
{
    m_Orientation = q;
    m_Element.m_Orientation = q;
}

// While disabled the new colour is only stored; Enable shows it later.
void Z_ModelView::SetColor(const Z_Color& color)
{
    if (color.packed == m_Color.packed)
        return;
    m_Color = color;
    if (!IsDisabled())
        m_Element.m_Color = color;
}

void Z_ModelView::SetDisabledColor(const Z_Color& color)
{
    if (color.packed == m_DisabledColor.packed)
        return;
    m_DisabledColor = color;
    if (IsDisabled())
        m_Element.m_Color = color;
}

void Z_ModelView::Disable()
{
    m_Flags |= ZCF_DISABLED;
    m_Element.m_Color = m_DisabledColor;
}

void Z_ModelView::Enable()
{
    m_Flags &= ~ZCF_DISABLED;
    m_Element.m_Color = m_Color;
}

// Scales from ShownColor(), not from the element's current colour, so repeated fades do not
// compound.
void Z_ModelView::SetAlpha(float factor)
{
    m_Element.m_Color = Z_ScaleAlpha(ShownColor(), factor);
}

uint32_t Z_ModelView::HitTest(float x, float y) const
{
    Z_Vector ray[2];
    MakePickRay(x, y, ray);
    return m_Element.IntersectRay(ray, nullptr);
}

uint32_t Z_ModelView::IntersectRay(const Z_Vector* ray, Z_Vector* hit) const
{
    return ray ? m_Element.IntersectRay(ray, hit) : 0u;
}

void Z_ModelView::SetScale(float x, float y, float z)
{
    m_ScaleXYZ.Set(x, y, z);
    m_Element.m_Scale.Set(x, y, z);
}

void Z_ModelView::GetScale(float* x, float* y, float* z) const
{
    if (x)
        *x = m_ScaleXYZ.x;
    if (y)
        *y = m_ScaleXYZ.y;
    if (z)
        *z = m_ScaleXYZ.z;
}

int Z_ModelView::LoadViewRecord(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    uint32_t blend = 0;
    Z_String name;
    if (!Load(c) || !c.Get(sx) || !c.Get(sy) || !c.Get(sz) || !c.Get(blend) || !c.Get(name))
        return 0;
    SetScale(sx, sy, sz);
    m_Element.m_Blend = blend;
    // An empty name is allowed and loads nothing; a named model that fails refuses the record with
    // scale and blend already applied.
    if (!name.IsEmpty() && !m_Element.SetModel(&Z_Screen::GetModelSystem(), context.folder + name, 0)) {
        context.Refuse(m_Id, "its model does not load");
        return 0;
    }
    // Hands the placement held in the control's fields to the element, which the base Load does
    // not know.
    SetPosition3D(Z_Vector(m_X, m_Y, m_Z));
    SetOrientation(m_Orientation);
    return 1;
}

int Z_ModelView::LoadRecord(Z_ScreenReadContext& context)
{
    return LoadViewRecord(context);
}

// --- Model button ------------------------------------------------------------

Z_ModelButton::Z_ModelButton()
    : m_PressAnimation(1),
      m_Pressed(0),
      m_PressOffset(0.0f, 0.5f, 0.0f),
      m_Animating(0),
      m_Direction(1),
      m_SlideStart(0),
      m_SlideDuration(SLIDE_MS),
      m_LastStep(0),
      m_HoverHighlight(1),
      m_Toggle(0),
      m_ToggleState(0)
{
}

// Direction 1 slides from rest to the pressed offset, 0 back. A zero m_SlideStart lets the next
// Update stamp the start. Reversing mirrors the elapsed time about the last step: with a duration
// of 200, start 1000 and last step 1050, the new start is 2100 - 200 - 1000 = 900, so 150 have
// elapsed, and sliding back shows 1 - 0.75 = 0.25 of the offset, just where the model stood.
void Z_ModelButton::StartSlide(uint32_t direction)
{
    if (m_Animating && m_SlideStart == 0) {
        // A slide that has not taken a step yet has not moved the model:
        // turning it back leaves the model where it is.
        m_Animating = 0;
        m_Direction = direction;
        return;
    }
    // A running slide reverses from the point it reached.
    m_SlideStart = m_Animating ? 2u * m_LastStep - m_SlideDuration - m_SlideStart : 0u;
    m_Animating = 1;
    m_Direction = direction;
}

// A toggle ignores press and release; SetToggleState moves it instead.
void Z_ModelButton::OnPress()
{
    if (m_Pressed || m_Toggle)
        return;
    m_Pressed = 1;
    if (m_PressAnimation)
        StartSlide(1);
}

void Z_ModelButton::OnRelease()
{
    if (!m_Pressed || m_Toggle)
        return;
    m_Pressed = 0;
    if (m_PressAnimation)
        StartSlide(0);
}

void Z_ModelButton::SetToggleState(uint32_t state)
{
    if (state == m_ToggleState)
        return;
    m_ToggleState = state;
    if (m_PressAnimation && m_Toggle)
        StartSlide(state);
}

void Z_ModelButton::Update(uint32_t now)
{
    if (m_Animating) {
        if (m_SlideStart == 0)
            m_SlideStart = now;
        // The control's position never includes the offset, so each step is computed afresh and
        // cannot drift.
        const Z_Vector rest = GetPosition3D();
        // A time before the start or past the duration ends the slide at its exact end point.
        if (now - m_SlideStart < m_SlideDuration && now >= m_SlideStart) {
            const float m = static_cast<float>(now - m_SlideStart) / static_cast<float>(m_SlideDuration);
            m_Element.m_Position = rest + m_PressOffset * (m_Direction ? m : 1.0f - m);
            m_LastStep = now;
        } else {
            m_Element.m_Position = m_Direction ? rest + m_PressOffset : rest;
            m_Animating = 0;
        }
    }
    m_Element.Draw(now);
}

int Z_ModelButton::LoadRecord(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    uint32_t pressAnimation = 0, hover = 0, toggle = 0;
    Z_Vector offset;
    // The button's fields are stored only after its whole block was read, but the view part is
    // already applied by then.
    if (!LoadViewRecord(context) || !c.Get(pressAnimation) || !c.Get(offset.x) || !c.Get(offset.y) ||
        !c.Get(offset.z) || !c.Get(hover) || !c.Get(toggle))
        return 0;
    m_PressAnimation = pressAnimation;
    m_PressOffset = offset;
    m_HoverHighlight = hover;
    m_Toggle = toggle;
    return 1;
}
